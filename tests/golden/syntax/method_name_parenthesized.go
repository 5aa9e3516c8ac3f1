package p
func (T) (m)() {}
