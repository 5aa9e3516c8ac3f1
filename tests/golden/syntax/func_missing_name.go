package p
func () {}
