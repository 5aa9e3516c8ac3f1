package p

type (
	A struct{ X int }
	B int
	C = map[string]chan<- func(int, ...string) (r error)
	D [4]*[]<-chan struct{}
	E func()
	F List[int]
	G pkg.T
)

type H[T interface{ ~int }] []T
