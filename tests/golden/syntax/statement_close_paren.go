package p
func f() {
	)
}
