package p
//line x.go:20
var A = 1
//line x.go:16
// Below A.
var B = 2
