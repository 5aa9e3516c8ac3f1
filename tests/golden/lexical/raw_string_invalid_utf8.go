package p
var x = `aÃ(`
