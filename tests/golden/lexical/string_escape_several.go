package p
var x = "\q\x\400"
