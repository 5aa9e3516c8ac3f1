package p

func Body() {
	type local struct{}
	var inner = 1
	_ = inner
	f := func() {}
	_ = f
}
func NoBody(x int) int
func Params(
	a int,
)
func Results() (
	int,
	error,
)
func Single() error
func init() {}
func init() {}
