package p
//line a//b/../c.go:9
var x = 0x
