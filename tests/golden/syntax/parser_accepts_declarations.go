package p
import ""
import "a b"
const c
var v [...]int
var w = a.(type)
type S struct{ a }
func (a, b T) m() {}
func () g() {}
