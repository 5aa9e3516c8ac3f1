package p

// Shared by three.
var (
	A = 1
	B = 2
	C = 3
)

func F() {
	x := 1
	_ = x
	// Inside F.
}

func G() {}

func H() {}
