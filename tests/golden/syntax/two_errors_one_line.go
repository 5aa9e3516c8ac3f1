package p
var x = ) + )
