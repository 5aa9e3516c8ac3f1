package p

var a = 1 // about b
var b = 2
func c() {} // not about c
