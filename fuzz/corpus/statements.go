package p

func control(xs []int, ch chan int) (n int, err error) {
outer:
	for i := 0; i < len(xs); i++ {
		switch x := xs[i]; {
		case x > 10:
			break outer
		case x < 0:
			continue
		default:
			fallthrough
		case x == 0:
			n++
		}
	}
	select {
	case v, ok := <-ch:
		_ = ok
		n += v
	case ch <- 1:
	default:
	}
	switch v := interface{}(n).(type) {
	case int, string:
		_ = v
	case nil:
	}
	defer func() { recover() }()
	go func(c chan<- int) { c <- 2 }(ch)
	if n > 3 {
		goto done
	} else if n < 0 {
		return 0, nil
	}
done:
	return n, err
}
