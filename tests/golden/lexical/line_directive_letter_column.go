package p
//line x.go:10:y
