package p

// Version is documented.
var Version = "1.0"

var (
	x    = 1
	y, z int
	_    = z
)

const (
	A = iota
	B
	C
)

const big = 1 << 62
var a, b = 1, 2
