package p
//line x.go
var x = 0x
