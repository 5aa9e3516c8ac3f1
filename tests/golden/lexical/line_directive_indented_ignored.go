package p
 //line x.go:0
var x = 0x
