package p
//line x.go:1:1073741825
