package p

// Keyword doc would reach T, the name does not.
type




	T int
// F is documented from its keyword.
func





F() {}
// Names a and b.
var a,
	b = 1,
	2
var c, /*line moved.go:100*/ d = 3, 4
var e = 5
