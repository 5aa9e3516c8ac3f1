package p

type I interface {
	pkg.Reader
	~int | ~string
	String() string
	Close() error
}

type Only interface {
	fmt.Stringer
	comparable
}
