package p
//line x.go:-1
