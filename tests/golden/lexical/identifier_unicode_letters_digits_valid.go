package p
var été, x٣ = 1, 2
