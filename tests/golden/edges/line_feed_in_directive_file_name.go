package p
/*line a
b.go:10:5*/func B()) {}
