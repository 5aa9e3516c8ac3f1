package p

type ReadCloser interface {
	io.Reader
	Close() error
	String() string
}

type Set interface {
	~int | ~string
	comparable
}

type E interface{}
