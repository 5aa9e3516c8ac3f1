package p
var x T[int string]
