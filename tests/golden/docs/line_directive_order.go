package p

// Early group.

//line x.go:1
// Late group.


var V = 1
var W = 2

var X = 3
