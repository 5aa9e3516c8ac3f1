package p

var handler = func(w int) func() int {
	return func() int { return w }
}

func init() {}
func init() {}

func main() {
	var x struct{ a, b int }
	x.a, x.b = x.b, x.a
	_ = [][]int{{1}, {2, 3}}
	for range []int{} {
	}
	for k, v := range map[int]int{} {
		_, _ = k, v
	}
}
