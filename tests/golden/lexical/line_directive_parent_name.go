package p
//line ../up.go:9
var x = 0x
