package p
var x = 01239
