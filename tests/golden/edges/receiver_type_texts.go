package p

func (x int) A() {}
func (x any) B() {}
func (x **T) C() {}
func (x [3]int) D() {}
func (x []*pkg.T) E() {}
func (x [][2]float64) F() {}
func (x map[string][]int) G() {}
func (x map[K]*V) H() {}
func (x func()) I() {}
func (x chan int) J() {}
func (x []chan int) K() {}
func (x map[string]func() error) L() {}
func (x List[K, V]) M() {}
func (x pkg.List[T]) N() {}
func (x struct{}) O() {}
func (x interface{}) P() {}
func (x (T)) Q() {}
func (x *(T)) R() {}
func (x *pkg.List[T]) S() {}
func (x ...T) U() {}
