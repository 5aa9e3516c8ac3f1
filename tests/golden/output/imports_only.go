package p

import (
	"fmt"
	_ "os"
)
