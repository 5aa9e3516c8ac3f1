package p
func f() {
//line x.go:5
