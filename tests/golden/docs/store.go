// Licence header.

// Package store keeps records.
package store

// Open opens a store.
//go:noinline
func Open() {
	// body note
}

func Close() {}





func Reset() {}
