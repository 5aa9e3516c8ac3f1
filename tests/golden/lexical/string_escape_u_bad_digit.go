package p
var x = "\u12zz"
