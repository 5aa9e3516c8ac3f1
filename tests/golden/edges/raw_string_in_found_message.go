package p

`raw
literal`
