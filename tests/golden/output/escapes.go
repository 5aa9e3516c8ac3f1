package p

// Tab	vtescffbsend
// HTML <b> & "q" 'a' `b` / é 日本 DEL!
// Separators   and   stay escaped.
type T struct {
	Raw   string `json:"raw" x:"<&>"`
	Plain int    "a\tb"
}
