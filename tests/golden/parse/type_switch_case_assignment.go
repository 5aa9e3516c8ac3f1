package p

func f(v any) {
	switch v.(type) {
	case 0:
	case x = 3:
	}
}
