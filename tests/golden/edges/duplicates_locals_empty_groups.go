package p

import "fmt"

var a = 1
var a = 2
type T int
type T string
func (T) M() {}
func (T) M() {}
var f = func() {
	type Local struct{ X int }
	var inner = fmt.Sprint
	_ = inner
}
const (
	_ = iota
	_
)
var ()
type ()
const ()
type S struct{ X, X int }
type I interface{ M(); M() }
func g(a, a int) { x := 1; x := 2; _ = x }
