// Package c uses CRLF.
package c

// T doc.
type T struct {
	X int `a:"b
c"`
}

func F() {
}
