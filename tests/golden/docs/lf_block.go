package p

/*
a
b
*/



var A = 1
var B = 2
