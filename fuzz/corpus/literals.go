package p

var (
	ints   = []int{0, 1_000, 0x_ff, 0o17, 017, 0b1010}
	floats = []float64{1., .5, 1e9, 1E-3, 0x1p-2, 0X1.8P+1}
	imags  = []complex128{1i, 2.5i, 0x1p3i}
	runes  = []rune{'a', '\n', '\x41', '\u00e9', '\U0001F600', '\'', '\\', '日'}
	strs   = []string{"a\tb", `raw
string`, "\u2028", "é日本"}
	m      = map[string][]struct{ X, Y int }{"k": {{1, 2}, {X: 3}}}
	arr    = [...]int{5: 1, 2}
	fn     = func(a ...int) int { return len(a) }
)
