package p
// a﻿b
