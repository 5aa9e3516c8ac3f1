package p
/*line :7:3*/var x = 0x
