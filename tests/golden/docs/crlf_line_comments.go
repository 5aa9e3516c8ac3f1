// Package p uses CR LF.
package p

// V is one.  
// Second line.
var V = 1
