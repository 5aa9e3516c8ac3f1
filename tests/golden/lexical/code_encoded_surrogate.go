package p
var x = í €
