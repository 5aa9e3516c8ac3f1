package p

func (l *List[T]) Push(v T) {}
func (m Map[K, V]) Get(k K) V { var v V; return v }
func (T) M1() {}
func (a, b T) M2() {}
func (a T, b U) M3() {}
func (T, U) M4() {}
func (p *pkg.T) M5() {}
func () f() {}
func g() {}
func (x [2]map[string]*T) M6() {}
