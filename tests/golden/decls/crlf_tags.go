package p

type S struct {
	A int `one
two`
	B int "xy"
}
