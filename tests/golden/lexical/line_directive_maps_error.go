package p
//line gen.y:100
var x = 0x
