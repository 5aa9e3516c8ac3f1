package p
func f() {
	switch { case 1 }
}
