package p

// Five above.




var Five = 1
// Six above.





var Six = 1
