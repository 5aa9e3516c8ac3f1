package p
func f() {}
}
