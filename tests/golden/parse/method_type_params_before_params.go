package p

func (T) m[P any]{}

var y = )
