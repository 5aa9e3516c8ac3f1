package p

type User struct {
	ID    int64  `json:"id" db:"id"`
	Name  string "name"
	A, B  int    `x:"\"y\""`
	_     int
	*pkg.Embedded `ignored:"tag"`
	Base
	List[int]
	fn func(int) (string, error)
	ch <-chan []map[string]*[4]byte
}

type Empty struct{}
type P *struct{ X int }
type Q (struct{})
type A = struct{ X int }
