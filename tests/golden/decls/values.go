package p

var a, b = 1, 2
var (
	x = 1
	y, z int
)
const (
	A = iota
	B
	C
)
var _ = 3
const K, _ = 1, 2
