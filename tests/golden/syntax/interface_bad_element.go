package p
type I interface { 1 }
