package p
//line :7
var x = 0x
