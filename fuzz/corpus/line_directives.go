package p

//line gen.y:100
func A() {}

/*line x.go:10:5*/func B() {}
 //line indented.go:5
func C() {}
//line :7
var D = 1
//line :7:3
var E = 2
/*line x.go:10*/
type F int
