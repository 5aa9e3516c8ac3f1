package p
var x = a[::3]
