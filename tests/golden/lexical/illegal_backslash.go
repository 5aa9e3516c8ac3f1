package p
var x = \
