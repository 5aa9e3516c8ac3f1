package p
type T
