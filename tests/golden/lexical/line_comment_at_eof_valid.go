package p
// done