package p
var x = abÿcd
