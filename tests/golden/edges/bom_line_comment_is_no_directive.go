//line x.go:5
package p
var V = 1
