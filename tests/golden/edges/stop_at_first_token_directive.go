//line x.go:0
package p
var = 1
