package p
type T[P*T-T,] struct{}
