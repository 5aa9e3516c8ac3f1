package p
var a = 1 @
//line errors_sorted_by_line.go:1
var b = 2 @
