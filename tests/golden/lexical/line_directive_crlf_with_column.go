package p
//line gen.y:100:5
var x = 0x
