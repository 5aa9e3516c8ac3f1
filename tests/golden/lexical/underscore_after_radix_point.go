package p
var x = 1._5
