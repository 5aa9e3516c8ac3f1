package p
var x = 
