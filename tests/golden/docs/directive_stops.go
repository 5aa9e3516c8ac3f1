package p

// Prose that must not be used.

//go:noinline
func F() {}
// Prose that must not be used either.

//
//
func G() {}
