package p
var a = 1 @ /*line errors_sorted_by_column.go:2:1*/@
