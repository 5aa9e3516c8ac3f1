package p
/*line foo.go:10:1*/﻿
