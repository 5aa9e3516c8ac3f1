package p
var x = 0x + 0b
