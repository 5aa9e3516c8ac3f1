package p

type N int
type F func(a int,
	b int) error
type T struct {
	A, B int
	_    int
}
type A = struct{ X int }
type P *struct{ X int }
type Q (struct{})
type E struct{}
type I interface{}
type G[T any] []T
type M map[string]int
type C chan<- int
type L = G[int]
