package p
/* abc