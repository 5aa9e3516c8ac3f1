package p

/* Block
middle
end */ // same line
// next line
var V = 1
