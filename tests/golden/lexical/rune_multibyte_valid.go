package p
var x = 'é' + '😀' + '\377' + '\''
