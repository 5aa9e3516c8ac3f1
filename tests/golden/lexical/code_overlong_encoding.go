package p
var x = À€
