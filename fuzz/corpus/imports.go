package p

import "fmt"
import (
	"os"
	str "strings"
	. "math"
	_ "embed"
)

var _ = fmt.Sprint(os.Args, str.ToUpper("x"), Pi)
