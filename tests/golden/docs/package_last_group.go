// First group.

// Second group wins.






package p
