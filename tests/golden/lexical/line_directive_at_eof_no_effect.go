package p
var x = 0x
//line gen.y:100