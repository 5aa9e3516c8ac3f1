package p
var x = 1i + 0x1i + 0b1i + 0o7i + 1.5e3i
