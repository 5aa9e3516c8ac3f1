package p

func f() {
	x := 
	if {
	}
	for ;; ; {
}

type T struct { a int b int }
var = 3
func (x T[int]) g[U any]() {}
