package p
type A[P any] int
type B[P *int,] int
type C[P ~int | ~string, Q interface{ m() }] struct{}
type D[P any] = []P
type E[] int
type F[P] int
type G[P *C] int
func H[P int | string]() {}
var x = T[int,]{}
var y = a.m[int](1)
var z = ~a
type I struct { List[int]; *Map[K, V] }
