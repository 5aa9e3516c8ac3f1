package p

func f(ch chan int) {
	select {
	case a, b, c = <-ch:
	}
}
