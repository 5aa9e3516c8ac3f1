package p

func f(v any) {
	switch x = v.(type) {
	}
}
