package p
//line x.go:
