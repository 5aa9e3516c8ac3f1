package p
func (l *List[T any]) m() {}
