package p; import "fmt"; var a = 1; func f() { fmt.Println(a); return }; type T struct{ x int; y string }
