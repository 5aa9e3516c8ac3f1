package p
var x = '
'
