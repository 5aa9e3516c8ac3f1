package p
var x = ?
