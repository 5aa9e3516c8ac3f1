// Licence header.

//go:build linux

package p

var V = 1
