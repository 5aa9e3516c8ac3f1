package p
var x =  
