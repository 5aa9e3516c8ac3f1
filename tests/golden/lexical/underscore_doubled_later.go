package p
var x = 1_2__3
