package p

import "fmt"

var _ = fmt.Sprint




type (
	// A is first.
	A struct{ X int }
	B int
)
