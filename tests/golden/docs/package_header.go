// Licence header.

package p
