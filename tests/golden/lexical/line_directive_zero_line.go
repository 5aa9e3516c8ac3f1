package p
//line x.go:0
