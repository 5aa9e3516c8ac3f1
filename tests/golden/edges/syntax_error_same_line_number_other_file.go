package p
var a = 1 @
//line other.go:2
var = 1
