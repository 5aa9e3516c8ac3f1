package p

/*
 * Cache keeps entries.
 *
 */
type Cache map[string]int
