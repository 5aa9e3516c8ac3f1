package p
//line gen.y:50
//line x.go:0
