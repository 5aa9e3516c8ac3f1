package p
func f() {
	for var i = 0; ; {}
}
