package p

//Note: later
//go: x
//fixme(api): later
//nolint
//nolint:errcheck
//a1:9!?
//line 12
//export Run
//extern f
//	tab kept
//  two spaces
var Kept = 1

/*go:generate stays
	inner tab line	 
*/
var Block = 2

// a
// b
// c 
// d
var Inner = 3

//
// e
//
//go:build x
//
// f
//
var Runs = 4

//      　x  
var Spaces = 5
// ᠎y​
var NotSpaces = 6
