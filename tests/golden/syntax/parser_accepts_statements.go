package p
func f() {
	x.y := 1
	a, 2 := 1, 2
	select { case x: }
	for i := 0; i < 3; j := 1 {}
	goto L
L:
	a, b += 1, 2
	switch x.(type) + 1 {}
	if x.(type) {}
	select { default: default: }
	;;;
}
