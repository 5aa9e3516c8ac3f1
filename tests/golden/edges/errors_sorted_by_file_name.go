package p
var = 1
//line b.go:1
var = 1
//line a.go:9
var = 1
var = 1
var = 1
var = 1
var = 1
var = 1
var = 1
var = 1
var = 1
var = 1
var = 1
