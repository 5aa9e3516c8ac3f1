package p
import
