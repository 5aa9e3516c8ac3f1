// Package geo has "shapes" & <lines>.
package geo

// Box is a place.
type Box struct {
	Size, Count int "unit"
	*Base
}

// Grow makes b larger.
// It returns nothing.
func (b *Box) Grow() {}
