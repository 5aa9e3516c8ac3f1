package p

func (T) M()          {}
func (a, b T) M2()    {}
func (a T, b U) M3()  {}
func (T, U) M4()      {}
func (p *pkg.T) M5()  {}
func () f()           {}
func external(x int) int
func long(a int,
	b int)
