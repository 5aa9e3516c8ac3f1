package p
var x = 1_e5
