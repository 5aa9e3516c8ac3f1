package p
type t[t[0]] t
