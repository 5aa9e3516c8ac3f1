package p

// Near is documented although far above.
















//line x.go:5
var Near = 1

// Far loses its comment.
//line x.go:50
var Far = 1
