/* x
package p
