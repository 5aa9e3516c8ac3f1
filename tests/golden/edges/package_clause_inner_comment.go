// Real.
package /* inner */ p

var V = 1
