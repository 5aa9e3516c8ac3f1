package p
var a = @ /*line errors_sorted_by_message.go:2:7*/0x
