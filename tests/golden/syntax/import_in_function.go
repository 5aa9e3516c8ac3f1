package p
func f() {
	import "x"
}
