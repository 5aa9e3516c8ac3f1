package p
var x struct
