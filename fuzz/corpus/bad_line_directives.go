package p
//line x.go:
//line x.go:0
//line x.go:10:0
//line x.go:10:y
//line x.go:99999999999999999999
//line x.go
var x = 1
