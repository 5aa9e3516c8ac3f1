package p

//  Spaced 
// inner 
// end 
var V = 1
