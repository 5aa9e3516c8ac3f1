package p

// opTable is a table, as generated code holds them.
var opTable = [...]struct {
	name string
	args [2]int
	run  func(int) int
}{
	{"add", [2]int{1, 2}, func(x int) int { return x + 1 }},
	{name: "neg", args: [2]int{3}, run: nil},
	{},
}

var rawDesc = []byte{
	0x0a, 0x0f, 0x67, 0x6f,
	0x6f, 0x67, 0x6c, 0x65,
}

var byKey = map[[2]int][]string{{1, 2}: {"a", "b"}, [2]int{3, 4}: nil}[[2]int{1, 2}][0]

const width = len([3]int{1, 2, 3})

type Row struct {
	cells [len(map[int]int{1: 2, 3: 4})]byte
}

func Lookup(keys [len([]Row{{}, {}})]Row) (found [2]bool) {
	return [2]bool{len(keys) > 0, false}
}
