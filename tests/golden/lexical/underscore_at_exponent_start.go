package p
var x = 1e_5
