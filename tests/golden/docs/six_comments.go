package p

// Server handles requests.   
//
// 
//   Options:
//	- verbose
//go:generate stringer
type Server struct{}
