package p
//line big.go:1073741824
var Big = 1

func After() {}
