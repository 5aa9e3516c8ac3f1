package p
var x = func[P any]() {}
