package p
var x = "\377\x41\u00e9\U0001F600\a\b\f\n\r\t\v\\\""
