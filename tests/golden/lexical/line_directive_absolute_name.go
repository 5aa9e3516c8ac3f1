package p
//line /abs/./z.go:9
var x = 0x
