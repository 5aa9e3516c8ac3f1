package p

var x = 1
//line end.go:5