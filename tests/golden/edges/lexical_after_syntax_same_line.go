package p
var = @
