// Licence.

//line gen.go:50
/* Package p
   is described here. */
package p // clause comment

var V = 1
