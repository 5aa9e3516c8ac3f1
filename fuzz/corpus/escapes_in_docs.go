// Package e has <tags> & "quotes" \ and  and   and  .
package e

// T has	tabs and  escapes and  and  too.
type T int
