package p

type Outer struct {
	Inner struct {
		Deep int "deep"
	} "outer"
	pkg.List[int]
	*pkg.List[int] `e`
	List[K, V]
	A, B, C int `multi`
	F func(x int) error
}
type J = interface{ Run() }
type Nested interface {
	interface{ Hidden() }
	Visible(x int) (ok bool)
	fmt.Stringer
	any
	~[]byte
	int | string
}
type R (interface{})
type Number[T any] interface {
	~int | ~float64
	Value() T
}
type Generic[T any] struct {
	*T
	Items []T
}
type GA[T any] = []T
type GS[T any] = struct{ V T }
