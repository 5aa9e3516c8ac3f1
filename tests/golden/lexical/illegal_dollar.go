package p
var x = $
