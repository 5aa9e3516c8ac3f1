/* Package p is tiny. */ package p

var V = 1
