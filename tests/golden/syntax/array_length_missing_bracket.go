package p
var x [3 int
