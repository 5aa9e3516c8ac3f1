package 123

var x = 1
