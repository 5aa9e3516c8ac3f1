package p
type T[a, b] int
