package p

import "pkg"

type S struct {
	A, B int
	ID   int `json:"id"`
	*pkg.T "t"
	Base
	List[int]
	*List[int]
	_    int
	C, D string "x"
	pkg.Reader `r`
	E    func() `json:"e,omitempty" xml:"<e>"`
}
