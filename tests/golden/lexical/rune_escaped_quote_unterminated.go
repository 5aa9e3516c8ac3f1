package p
var x = '\'
