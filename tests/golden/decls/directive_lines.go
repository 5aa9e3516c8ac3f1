package p

//line gen.y:40
type (
	A int
//line gen.y:10
	B int
)

func F() {
//line gen.y:3
}
