package p
var x = #
