package p
// aÿb
