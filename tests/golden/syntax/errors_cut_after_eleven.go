package p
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
var = 1
var = 1
var = 1
var = 1
