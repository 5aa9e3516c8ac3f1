package p
//line x.go:1073741825
