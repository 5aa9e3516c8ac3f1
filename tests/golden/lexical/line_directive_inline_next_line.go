package p
var y = 1 /*line g.go:20*/
var x = 0x
