package p

var s = "ÿÀà€"
í €
