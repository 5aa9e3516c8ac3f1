package p
type T int int
