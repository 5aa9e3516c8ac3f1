package p
var x = 0xff_
