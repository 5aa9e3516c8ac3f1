package p

func Generic[T any](v T) T {
	return v
}
func GenericNoBody[
	K comparable,
	V any,
](m map[K]V)
func ResultFuncType() func(a int,
	b int) error
func ResultStruct() struct {
	X int
}
func ResultNamed() (
	r int)
func ResultPointer(
) *T
func ResultInstance() List[
	int,
]
type Pair[
	K comparable,
	V any,
] struct{ Key K; Value V }
type Alias = List[
	int,
]
type Ptr *struct {
	X int
}
type Paren (struct {
	X int
})
type Lookup map[string]interface {
	M()
}
type Cons interface {
	~int | ~string
}
func EmptyResults(
) (
)
