package p
var x = '\x4'
