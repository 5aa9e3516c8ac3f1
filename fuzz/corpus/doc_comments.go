// Copyright header, not documentation.

// Package doc shows comment groups.
//
// Second paragraph.
package doc

/* Block doc for T. */
type T int

// Detached comment.


// F is documented
// across lines.
//go:noinline
func F() {}

//go:generate echo hi
// G has a directive above.
func G() {}

var (
	// V1 doc.
	V1 = 1
	V2 = 2 // trailing
)
