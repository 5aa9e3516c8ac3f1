package p
var x = 0o1e2
