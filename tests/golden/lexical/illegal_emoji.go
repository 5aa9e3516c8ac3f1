package p
var x = 😀
