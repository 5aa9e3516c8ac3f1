package p
;
