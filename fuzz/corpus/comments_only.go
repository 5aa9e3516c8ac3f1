// a
/* b */
// c
package p // trailing

// d
/* e
f */
