package p

/*
a
*/




var Five = 1
var Six = 2
/* k */ */
var Kept = 3
/*/ x */
var Opening = 4
/* r */ */
var Run = 5
/*
x








*/
var Near = 6
var Below = 7
// mid
var LineInner = 8
/* mid */
var BlockInner = 9
/*
y








*/
// tail
var Joined = 10
/**/ x */
var SecondStar = 11
