package p
/* abc *