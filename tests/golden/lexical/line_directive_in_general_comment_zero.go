package p
var x = /*line x.go:0*/ 1
