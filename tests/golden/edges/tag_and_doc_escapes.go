package p

// Emoji 😀 and � stay as they are.
type T struct {
	A int "\x01\t"
	B int ""
	C int `	||`
	D int `é 日     & < > / '`
	E, F int "\"q\""
}
