
﻿package p
