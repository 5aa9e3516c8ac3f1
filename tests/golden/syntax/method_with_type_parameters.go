package p
func (T) m[P any]() {}
