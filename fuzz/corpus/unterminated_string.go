package p

var s = "abc
var r = 'x
var q = `raw
