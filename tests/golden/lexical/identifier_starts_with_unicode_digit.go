package p
var x = ٣x
