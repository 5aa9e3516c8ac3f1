package p
var A = 1 // about A
// two
// three
var B = 2
var C = 3 /* c1 */ /* c2 */
var D = 4
var E = 5 /* e1 */ /* e2
*/ // e3
var F = 6
/* block
*/ // joins
var G = 7
// first
/* second */
var H = 8
