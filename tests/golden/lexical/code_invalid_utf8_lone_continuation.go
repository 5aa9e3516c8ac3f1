package p
var x = €
