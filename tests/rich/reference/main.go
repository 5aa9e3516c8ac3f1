// Command reference prints the rich description (FILE) of Go source files,
// computed from Go's own syntax tree, for comparison with declsift-batch
// --form rich. It reads NUL-separated paths on standard input and prints one
// line per path, in order: FILE, or a line that begins with "!" and says why
// the file is not described ("!read", "!parse", "!line-directive",
// "!comment-order").
//
// Comment groups, lead comments (Doc) and line comments (Comment) are those
// that go/parser records; type and expression texts are go/types.ExprString;
// build constraints are go/build/constraint's. The rules that are not Go's own
// (which declarations give a DECL, the documentation text, directives,
// deprecation notes, signatures) are written out below.
package main

import (
	"bufio"
	"bytes"
	"encoding/json"
	"go/ast"
	"go/build/constraint"
	"go/parser"
	"go/token"
	"go/types"
	"io"
	"os"
	"runtime"
	"strconv"
	"strings"
	"unicode"
	"unicode/utf8"
)

func main() {
	paths, err := io.ReadAll(os.Stdin)
	if err != nil {
		os.Stderr.WriteString("reference: " + err.Error() + "\n")
		os.Exit(2)
	}
	// Each file is described on a goroutine of its own, as many at a time
	// as the queue of lines holds; the lines are written in the order of the
	// paths.
	lines := make(chan chan []byte, 16*runtime.NumCPU())
	go func() {
		for _, path := range strings.Split(string(paths), "\x00") {
			if path == "" {
				continue
			}
			line := make(chan []byte, 1)
			lines <- line
			go func(path string) { line <- describe(path) }(path)
		}
		close(lines)
	}()
	out := bufio.NewWriterSize(os.Stdout, 1<<20)
	for line := range lines {
		out.Write(<-line)
		out.WriteByte('\n')
	}
	if err := out.Flush(); err != nil {
		os.Exit(4)
	}
}

func describe(path string) []byte {
	src, err := os.ReadFile(path)
	if err != nil {
		return []byte("!read " + err.Error())
	}
	fset := token.NewFileSet()
	file, err := parser.ParseFile(fset, path, src, parser.ParseComments|parser.SkipObjectResolution)
	if err != nil {
		return []byte("!parse " + strings.SplitN(err.Error(), "\n", 2)[0])
	}
	// Go 1.19 groups comments by the lines that line directives report,
	// declsift by physical lines: such files are not compared.
	for _, group := range file.Comments {
		for _, c := range group.List {
			if strings.HasPrefix(c.Text, "//line ") || strings.HasPrefix(c.Text, "/*line ") {
				return []byte("!line-directive")
			}
		}
	}
	// Go 1.19's scanner puts the semicolon that ends a line before the
	// comments after the line's last token, where declsift puts it after them
	// (at the line feed, or at the first line feed of such a block comment).
	// Comments group alike either way, unless one of them is a block comment
	// that spans lines, or the token is a raw string that spans lines (Go
	// 1.19 then takes a comment after it for a trailing one, since the
	// semicolon before it stands on its line): such files are not compared
	// either.
	if semicolonOrderMatters(file, fset, src) {
		return []byte("!comment-order")
	}
	d := describer{fset: fset, src: src}
	return d.file(file)
}

func semicolonOrderMatters(file *ast.File, fset *token.FileSet, src []byte) bool {
	rawStringEnds := map[int]int{} // line -> offset where such a string ends
	ast.Inspect(file, func(node ast.Node) bool {
		if lit, ok := node.(*ast.BasicLit); ok && lit.Kind == token.STRING &&
			strings.HasPrefix(lit.Value, "`") && strings.Contains(lit.Value, "\n") {
			end := fset.PositionFor(lit.End(), false)
			rawStringEnds[end.Line] = end.Offset
		}
		return true
	})
	for _, group := range file.Comments {
		for _, c := range group.List {
			start := fset.PositionFor(c.Pos(), false)
			if end, ok := rawStringEnds[start.Line]; ok && start.Offset >= end {
				return true
			}
			if strings.HasPrefix(c.Text, "/*") && strings.Contains(c.Text, "\n") && followsCode(src, start.Offset) {
				return true
			}
		}
	}
	return false
}

// followsCode reports whether anything but blanks (or a byte order mark)
// stands before offset on its line.
func followsCode(src []byte, offset int) bool {
	for i := offset - 1; i >= 0 && src[i] != '\n'; i-- {
		if src[i] != ' ' && src[i] != '\t' && src[i] != '\r' && !(i < 3 && bytes.HasPrefix(src, []byte("\xef\xbb\xbf"))) {
			return true
		}
	}
	return false
}

type describer struct {
	fset *token.FileSet
	src  []byte
}

// ---- JSON -----------------------------------------------------------------

// object writes one JSON object, members in the order they are added.
type object struct {
	buf   *bytes.Buffer
	count int
}

func newObject(buf *bytes.Buffer) *object {
	buf.WriteByte('{')
	return &object{buf: buf}
}

func (o *object) key(name string) {
	if o.count > 0 {
		o.buf.WriteByte(',')
	}
	o.count++
	writeString(o.buf, name)
	o.buf.WriteByte(':')
}

func (o *object) end() { o.buf.WriteByte('}') }

// str adds a string member, left out when empty.
func (o *object) str(name, value string) {
	if value != "" {
		o.strAlways(name, value)
	}
}

func (o *object) strAlways(name, value string) {
	o.key(name)
	writeString(o.buf, value)
}

// flag adds a boolean member, left out when false.
func (o *object) flag(name string, value bool) {
	if value {
		o.key(name)
		o.buf.WriteString("true")
	}
}

func (o *object) integer(name string, value int) {
	o.key(name)
	o.buf.WriteString(strconv.Itoa(value))
}

// list adds an array member of n elements, left out when n is 0; each calls
// element(i) to write the i-th element.
func (o *object) list(name string, n int, element func(i int)) {
	if n == 0 {
		return
	}
	o.key(name)
	o.buf.WriteByte('[')
	for i := 0; i < n; i++ {
		if i > 0 {
			o.buf.WriteByte(',')
		}
		element(i)
	}
	o.buf.WriteByte(']')
}

func (o *object) strings(name string, values []string) {
	o.list(name, len(values), func(i int) { writeString(o.buf, values[i]) })
}

// writeString quotes s as encoding/json does (HTML characters, U+2028 and
// U+2029 escaped, each byte of malformed UTF-8 as \ufffd), except that a
// backspace and a form feed take their short escapes \b and \f, as the
// encoder of newer Go releases and declsift's writer give them.
func writeString(buf *bytes.Buffer, s string) {
	if isPlain(s) {
		buf.WriteByte('"')
		buf.WriteString(s)
		buf.WriteByte('"')
		return
	}
	quoted, _ := json.Marshal(s)
	for i := 0; i < len(quoted); i++ {
		if quoted[i] != '\\' {
			buf.WriteByte(quoted[i])
			continue
		}
		switch rest := quoted[i:]; {
		case bytes.HasPrefix(rest, []byte(`\u0008`)):
			buf.WriteString(`\b`)
			i += 5
		case bytes.HasPrefix(rest, []byte(`\u000c`)):
			buf.WriteString(`\f`)
			i += 5
		default:
			buf.Write(rest[:2])
			i++
		}
	}
}

// isPlain reports whether s is printable ASCII that needs no escape.
func isPlain(s string) bool {
	for i := 0; i < len(s); i++ {
		switch c := s[i]; {
		case c < 0x20 || c >= 0x80, c == '"', c == '\\', c == '<', c == '>', c == '&':
			return false
		}
	}
	return true
}

// ---- positions --------------------------------------------------------------

// pos writes POS, [line, column, offset], by physical lines.
func (d *describer) pos(buf *bytes.Buffer, p token.Pos) {
	position := d.fset.PositionFor(p, false)
	buf.WriteByte('[')
	buf.WriteString(strconv.Itoa(position.Line))
	buf.WriteByte(',')
	buf.WriteString(strconv.Itoa(position.Column))
	buf.WriteByte(',')
	buf.WriteString(strconv.Itoa(position.Offset))
	buf.WriteByte(']')
}

func (d *describer) posMember(o *object, name string, p token.Pos) {
	o.key(name)
	d.pos(o.buf, p)
}

// spanMember writes SPAN, [start, end), the end exclusive.
func (d *describer) spanMember(o *object, name string, start, end token.Pos) {
	o.key(name)
	o.buf.WriteByte('[')
	d.pos(o.buf, start)
	o.buf.WriteByte(',')
	d.pos(o.buf, end)
	o.buf.WriteByte(']')
}

// ---- documentation text -------------------------------------------------------

// isDirective reports whether the text of a line comment after "//" is a
// directive: "line ", "extern " or "export " at its start, or lower-case
// ASCII letters and digits, a colon, and one more of them.
func isDirective(afterMarker string) bool {
	for _, prefix := range []string{"line ", "extern ", "export "} {
		if strings.HasPrefix(afterMarker, prefix) {
			return true
		}
	}
	colon := strings.IndexByte(afterMarker, ':')
	if colon <= 0 || colon+1 >= len(afterMarker) {
		return false
	}
	for i := 0; i <= colon+1; i++ {
		c := afterMarker[i]
		if i != colon && !('a' <= c && c <= 'z' || '0' <= c && c <= '9') {
			return false
		}
	}
	return true
}

// isDirectiveComment reports whether a comment is a directive line, one
// that the documentation text leaves out.
func isDirectiveComment(text string) bool {
	if !strings.HasPrefix(text, "//") {
		return false
	}
	rest := text[2:]
	return rest != "" && rest[0] != ' ' && isDirective(rest)
}

// docText is the documentation text of a comment group: markers removed,
// directive lines dropped, trailing blanks of each line removed, leading
// empty lines dropped and runs of empty lines reduced to one, then Unicode
// white space trimmed from both ends.
func docText(group *ast.CommentGroup) string {
	if group == nil {
		return ""
	}
	var lines []string
	for _, c := range group.List {
		if isDirectiveComment(c.Text) {
			continue
		}
		content := strings.TrimPrefix(c.Text[2:], " ")
		if strings.HasPrefix(c.Text, "/*") {
			content = c.Text[2 : len(c.Text)-2]
		}
		for _, piece := range strings.Split(content, "\n") {
			lines = append(lines, strings.TrimRight(piece, " \t\n\r"))
		}
	}
	var kept []string
	for _, line := range lines {
		if line == "" && (len(kept) == 0 || kept[len(kept)-1] == "") {
			continue
		}
		kept = append(kept, line)
	}
	return trimWhiteSpace(strings.Join(kept, "\n"))
}

// trimWhiteSpace removes characters with the White_Space property from both
// ends; a byte of malformed UTF-8 stops the removal.
func trimWhiteSpace(s string) string {
	for s != "" {
		r, size := utf8.DecodeRuneInString(s)
		if (r == utf8.RuneError && size == 1) || !unicode.Is(unicode.White_Space, r) {
			break
		}
		s = s[size:]
	}
	for s != "" {
		r, size := utf8.DecodeLastRuneInString(s)
		if (r == utf8.RuneError && size == 1) || !unicode.Is(unicode.White_Space, r) {
			break
		}
		s = s[:len(s)-size]
	}
	return s
}

// directives lists the full text of each directive line of a group.
func directives(group *ast.CommentGroup) []string {
	if group == nil {
		return nil
	}
	var found []string
	for _, c := range group.List {
		if isDirectiveComment(c.Text) {
			found = append(found, c.Text)
		}
	}
	return found
}

// deprecation is the first paragraph of a documentation text that begins
// with "Deprecated: ", without that prefix.
func deprecation(doc string) (string, bool) {
	const prefix = "Deprecated: "
	for _, paragraph := range strings.Split(doc, "\n\n") {
		if strings.HasPrefix(paragraph, prefix) {
			return paragraph[len(prefix):], true
		}
	}
	return "", false
}

// ---- FILE -------------------------------------------------------------------

func (d *describer) file(file *ast.File) []byte {
	var buf bytes.Buffer
	o := newObject(&buf)
	o.strAlways("package", file.Name.Name)
	o.str("package_doc", docText(file.Doc))
	o.flag("generated", isGenerated(file))
	o.str("build", buildConstraint(file))

	var imports []*ast.ImportSpec
	for _, decl := range file.Decls {
		if general, ok := decl.(*ast.GenDecl); ok && general.Tok == token.IMPORT {
			for _, spec := range general.Specs {
				imports = append(imports, spec.(*ast.ImportSpec))
			}
		}
	}
	o.list("imports", len(imports), func(i int) {
		spec := imports[i]
		item := newObject(&buf)
		path, _ := strconv.Unquote(spec.Path.Value)
		item.strAlways("path", path)
		if spec.Name != nil {
			item.str("name", spec.Name.Name)
		}
		d.posMember(item, "pos", spec.Pos())
		item.end()
	})
	o.strings("generate", generateCommands(file, d.fset, d.src))

	var decls [][]byte
	for _, decl := range file.Decls {
		decls = append(decls, d.declaration(decl)...)
	}
	o.list("decls", len(decls), func(i int) { buf.Write(decls[i]) })
	o.end()
	return buf.Bytes()
}

// isGenerated follows ast.IsGenerated of newer Go releases: a line of a
// comment that starts before the package clause begins with
// "// Code generated " and ends with " DO NOT EDIT.".
func isGenerated(file *ast.File) bool {
	for _, group := range file.Comments {
		for _, c := range group.List {
			if c.Pos() > file.Package {
				return false
			}
			for _, line := range strings.Split(c.Text, "\n") {
				if strings.HasPrefix(line, "// Code generated ") && strings.HasSuffix(line, " DO NOT EDIT.") {
					return true
				}
			}
		}
	}
	return false
}

// buildConstraint is the expression of the first //go:build line before the
// package clause, in go/build/constraint's form; empty when it does not
// parse.
func buildConstraint(file *ast.File) string {
	for _, group := range file.Comments {
		for _, c := range group.List {
			if c.Pos() > file.Package {
				return ""
			}
			rest := strings.TrimPrefix(c.Text, "//go:build")
			if rest == c.Text || rest == "" || (rest[0] != ' ' && rest[0] != '\t') {
				continue
			}
			expr, err := constraint.Parse(c.Text)
			if err != nil {
				return ""
			}
			return expr.String()
		}
	}
	return ""
}

// generateCommands lists, for each line comment whose bytes in the file
// begin in column 1 with "//go:generate ", the rest of its text (which Go
// holds without carriage returns).
func generateCommands(file *ast.File, fset *token.FileSet, src []byte) []string {
	const prefix = "//go:generate "
	var commands []string
	for _, group := range file.Comments {
		for _, c := range group.List {
			position := fset.PositionFor(c.Pos(), false)
			if position.Column == 1 && bytes.HasPrefix(src[position.Offset:], []byte(prefix)) {
				commands = append(commands, c.Text[len(prefix):])
			}
		}
	}
	return commands
}

// ---- DECL -------------------------------------------------------------------

func (d *describer) declaration(decl ast.Decl) [][]byte {
	switch decl := decl.(type) {
	case *ast.FuncDecl:
		return [][]byte{d.function(decl)}
	case *ast.GenDecl:
		var decls [][]byte
		grouped := decl.Lparen.IsValid()
		var impliedType ast.Expr
		for index, spec := range decl.Specs {
			place := specPlace{decl: decl, index: index, grouped: grouped}
			switch spec := spec.(type) {
			case *ast.TypeSpec:
				decls = append(decls, d.typeSpec(spec, place))
			case *ast.ValueSpec:
				if len(spec.Values) > 0 {
					impliedType = spec.Type
				}
				typ, implied := spec.Type, false
				if decl.Tok == token.CONST && spec.Type == nil && len(spec.Values) == 0 && impliedType != nil {
					typ, implied = impliedType, true
				}
				for i := range spec.Names {
					decls = append(decls, d.valueSpec(spec, i, typ, implied, place))
				}
			}
		}
		return decls
	}
	return nil
}

// specPlace is where a spec stands in its declaration.
type specPlace struct {
	decl    *ast.GenDecl
	index   int
	grouped bool
}

// docs returns the spec's doc group (its own lead comment in a
// parenthesised declaration, else the declaration's) and the group doc.
func (p specPlace) docs(own *ast.CommentGroup) (doc, group *ast.CommentGroup) {
	if p.grouped {
		return own, p.decl.Doc
	}
	return p.decl.Doc, nil
}

// common holds what writeCommon writes, the members of a DECL up to
// directives: name, kind, exported, signature, pos, span, decl_span,
// body_span, doc, group_doc, line_comment, deprecated and directives.
type common struct {
	name                     *ast.Ident
	kind, signature          string
	start, end               token.Pos
	declStart, declEnd       token.Pos
	bodyStart, bodyEnd       token.Pos
	doc, groupDoc, lineGroup *ast.CommentGroup
}

func (d *describer) writeCommon(o *object, c common) {
	o.strAlways("name", c.name.Name)
	o.strAlways("kind", c.kind)
	o.flag("exported", isExported(c.name.Name))
	o.strAlways("signature", c.signature)
	d.posMember(o, "pos", c.name.Pos())
	d.spanMember(o, "span", c.start, c.end)
	if c.declStart.IsValid() {
		d.spanMember(o, "decl_span", c.declStart, c.declEnd)
	}
	if c.bodyStart.IsValid() {
		d.spanMember(o, "body_span", c.bodyStart, c.bodyEnd)
	}
	doc, groupDoc := docText(c.doc), docText(c.groupDoc)
	o.str("doc", doc)
	o.str("group_doc", groupDoc)
	o.str("line_comment", docText(c.lineGroup))
	note, found := deprecation(doc)
	if !found {
		note, _ = deprecation(groupDoc)
	}
	o.str("deprecated", note)
	o.strings("directives", directives(c.doc))
}

func isExported(name string) bool {
	r, _ := utf8.DecodeRuneInString(name)
	return unicode.IsUpper(r)
}

// ---- functions ----------------------------------------------------------------

func (d *describer) function(fn *ast.FuncDecl) []byte {
	c := common{name: fn.Name, kind: "func", start: fn.Pos(), end: fn.End(), doc: fn.Doc}
	hasReceiver := fn.Recv != nil && len(fn.Recv.List) > 0
	if hasReceiver {
		c.kind = "method"
	}
	if fn.Body != nil {
		c.bodyStart, c.bodyEnd = fn.Body.Lbrace, fn.Body.End()
	}
	c.signature = d.functionSignature(fn, hasReceiver)

	var buf bytes.Buffer
	o := newObject(&buf)
	d.writeCommon(o, c)
	d.typeParams(o, fn.Type.TypeParams)
	if hasReceiver {
		o.key("receiver")
		receiver(&buf, fn.Recv.List[0])
	}
	parameters(o, "params", fn.Type.Params)
	parameters(o, "results", fn.Type.Results)
	o.end()
	return buf.Bytes()
}

// functionSignature: func (RECEIVER) Name[TYPE PARAMS](PARAMS) RESULTS, the
// parts after the keyword as ExprString writes a function type.
func (d *describer) functionSignature(fn *ast.FuncDecl, hasReceiver bool) string {
	var s strings.Builder
	s.WriteString("func ")
	if hasReceiver {
		s.WriteString("(" + fieldList(fn.Recv, ", ") + ") ")
	}
	s.WriteString(fn.Name.Name)
	if fn.Type.TypeParams != nil && len(fn.Type.TypeParams.List) > 0 {
		s.WriteString("[" + d.typeParamList(fn.Type.TypeParams) + "]")
	}
	plain := &ast.FuncType{Params: fn.Type.Params, Results: fn.Type.Results}
	s.WriteString(strings.TrimPrefix(types.ExprString(plain), "func"))
	return s.String()
}

// fieldList writes a parameter list as written: names that share a type
// joined by ", " before it.
func fieldList(list *ast.FieldList, separator string) string {
	if list == nil {
		return ""
	}
	var parts []string
	for _, field := range list.List {
		var names []string
		for _, name := range field.Names {
			names = append(names, name.Name)
		}
		text := types.ExprString(field.Type)
		if len(names) > 0 {
			text = strings.Join(names, ", ") + " " + text
		}
		parts = append(parts, text)
	}
	return strings.Join(parts, separator)
}

// typeParamList writes a type parameter list as written, its constraints'
// parentheses included.
func (d *describer) typeParamList(list *ast.FieldList) string {
	var parts []string
	for _, field := range list.List {
		var names []string
		for _, name := range field.Names {
			names = append(names, name.Name)
		}
		parts = append(parts, strings.Join(names, ", ")+" "+types.ExprString(d.asWritten(field.Type)))
	}
	return strings.Join(parts, ", ")
}

// asWritten gives back the parentheses around a type parameter's constraint
// that Go 1.19's parser drops where a type declaration's brackets could
// also open an array length (type _[P (*int),] int): those that enclose
// the constraint in the source, with only blanks between.
func (d *describer) asWritten(constraint ast.Expr) ast.Expr {
	start, end := d.fset.Position(constraint.Pos()).Offset, d.fset.Position(constraint.End()).Offset
	for {
		before, after := start-1, end
		for before >= 0 && isBlank(d.src[before]) {
			before--
		}
		for after < len(d.src) && isBlank(d.src[after]) {
			after++
		}
		if before < 0 || after >= len(d.src) || d.src[before] != '(' || d.src[after] != ')' {
			return constraint
		}
		constraint = &ast.ParenExpr{X: constraint}
		start, end = before, after+1
	}
}

func isBlank(c byte) bool { return c == ' ' || c == '\t' || c == '\n' || c == '\r' }

// typeParams writes type_params, [{name, constraint}], one per name.
func (d *describer) typeParams(o *object, list *ast.FieldList) {
	type param struct{ name, constraint string }
	var params []param
	if list != nil {
		for _, field := range list.List {
			constraint := types.ExprString(d.asWritten(field.Type))
			for _, name := range field.Names {
				params = append(params, param{name.Name, constraint})
			}
		}
	}
	o.list("type_params", len(params), func(i int) {
		item := newObject(o.buf)
		item.strAlways("name", params[i].name)
		item.strAlways("constraint", params[i].constraint)
		item.end()
	})
}

// parameters writes params or results, [{name, type}], one per name, the
// name "" where there is none.
func parameters(o *object, member string, list *ast.FieldList) {
	type param struct{ name, typ string }
	var params []param
	if list != nil {
		for _, field := range list.List {
			typ := types.ExprString(field.Type)
			if len(field.Names) == 0 {
				params = append(params, param{"", typ})
			}
			for _, name := range field.Names {
				params = append(params, param{name.Name, typ})
			}
		}
	}
	o.list(member, len(params), func(i int) {
		item := newObject(o.buf)
		item.strAlways("name", params[i].name)
		item.strAlways("type", params[i].typ)
		item.end()
	})
}

// receiver writes {name, type, base, pointer, type_params} of the first
// receiver entry: base is the type without "*", parentheses and brackets;
// type_params are the texts in its brackets.
func receiver(buf *bytes.Buffer, field *ast.Field) {
	o := newObject(buf)
	if len(field.Names) > 0 {
		o.str("name", field.Names[0].Name)
	}
	o.strAlways("type", types.ExprString(field.Type))
	base, pointer := field.Type, false
	var params []string
	for {
		switch x := base.(type) {
		case *ast.ParenExpr:
			base = x.X
			continue
		case *ast.StarExpr:
			base, pointer = x.X, true
			continue
		case *ast.IndexExpr:
			base, params = x.X, []string{types.ExprString(x.Index)}
			continue
		case *ast.IndexListExpr:
			base = x.X
			for _, index := range x.Indices {
				params = append(params, types.ExprString(index))
			}
			continue
		}
		break
	}
	o.strAlways("base", types.ExprString(base))
	o.flag("pointer", pointer)
	o.strings("type_params", params)
	o.end()
}

// ---- types --------------------------------------------------------------------

// form names the shape of a type spec's type.
func form(typ ast.Expr) string {
	switch t := typ.(type) {
	case *ast.StructType:
		return "struct"
	case *ast.InterfaceType:
		return "interface"
	case *ast.FuncType:
		return "func"
	case *ast.MapType:
		return "map"
	case *ast.ArrayType:
		if t.Len == nil {
			return "slice"
		}
		return "array"
	case *ast.ChanType:
		return "chan"
	case *ast.StarExpr:
		return "pointer"
	case *ast.ParenExpr:
		return "paren"
	case *ast.Ident, *ast.SelectorExpr, *ast.IndexExpr, *ast.IndexListExpr:
		return "name"
	}
	return ""
}

func (d *describer) typeSpec(spec *ast.TypeSpec, place specPlace) []byte {
	doc, groupDoc := place.docs(spec.Doc)
	c := common{name: spec.Name, kind: "type", start: spec.Pos(), end: spec.End(),
		declStart: place.decl.Pos(), declEnd: place.decl.End(),
		doc: doc, groupDoc: groupDoc, lineGroup: spec.Comment}
	shape := form(spec.Type)
	typeText := types.ExprString(spec.Type)
	body := typeText
	switch t := spec.Type.(type) {
	case *ast.StructType:
		body = "struct{}"
		if len(t.Fields.List) > 0 {
			body = "struct{ ... }"
		}
	case *ast.InterfaceType:
		body = "interface{}"
		if len(t.Methods.List) > 0 {
			body = "interface{ ... }"
		}
	}
	var s strings.Builder
	s.WriteString("type " + spec.Name.Name)
	if spec.TypeParams != nil && len(spec.TypeParams.List) > 0 {
		s.WriteString("[" + d.typeParamList(spec.TypeParams) + "]")
	}
	if spec.Assign.IsValid() {
		s.WriteString(" =")
	}
	s.WriteString(" " + body)
	c.signature = s.String()

	var buf bytes.Buffer
	o := newObject(&buf)
	d.writeCommon(o, c)
	d.typeParams(o, spec.TypeParams)
	o.flag("alias", spec.Assign.IsValid())
	o.str("form", shape)
	if shape != "struct" && shape != "interface" {
		o.str("type", typeText)
	}
	switch t := spec.Type.(type) {
	case *ast.StructType:
		d.fields(o, t)
	case *ast.InterfaceType:
		d.interfaceElements(o, t)
	}
	o.end()
	return buf.Bytes()
}

// fields writes a struct's fields, one per name; an embedded field is named
// by its type name without "*", package, parentheses or type arguments.
func (d *describer) fields(o *object, structure *ast.StructType) {
	type entry struct {
		field    *ast.Field
		name     *ast.Ident
		embedded bool
	}
	var entries []entry
	for _, field := range structure.Fields.List {
		if len(field.Names) == 0 {
			entries = append(entries, entry{field, embeddedName(field.Type), true})
		}
		for _, name := range field.Names {
			entries = append(entries, entry{field, name, false})
		}
	}
	o.list("fields", len(entries), func(i int) {
		e := entries[i]
		item := newObject(o.buf)
		item.strAlways("name", e.name.Name)
		item.strAlways("type", types.ExprString(e.field.Type))
		if e.field.Tag != nil {
			tag, _ := strconv.Unquote(e.field.Tag.Value)
			item.str("tag", tag)
		}
		item.flag("embedded", e.embedded)
		item.flag("exported", isExported(e.name.Name))
		item.str("doc", docText(e.field.Doc))
		item.str("line_comment", docText(e.field.Comment))
		if e.embedded {
			d.posMember(item, "pos", e.field.Type.Pos())
		} else {
			d.posMember(item, "pos", e.name.Pos())
		}
		item.end()
	})
}

func embeddedName(typ ast.Expr) *ast.Ident {
	for {
		switch t := typ.(type) {
		case *ast.Ident:
			return t
		case *ast.SelectorExpr:
			return t.Sel
		case *ast.StarExpr:
			typ = t.X
		case *ast.ParenExpr:
			typ = t.X
		case *ast.IndexExpr:
			typ = t.X
		case *ast.IndexListExpr:
			typ = t.X
		default:
			return &ast.Ident{Name: types.ExprString(typ)}
		}
	}
}

// interfaceElements writes an interface's methods and the texts of what it
// embeds.
func (d *describer) interfaceElements(o *object, iface *ast.InterfaceType) {
	var methods []*ast.Field
	var embeds []string
	for _, element := range iface.Methods.List {
		if len(element.Names) > 0 {
			methods = append(methods, element)
		} else {
			embeds = append(embeds, types.ExprString(element.Type))
		}
	}
	o.list("methods", len(methods), func(i int) {
		m := methods[i]
		item := newObject(o.buf)
		item.strAlways("name", m.Names[0].Name)
		item.strAlways("signature", types.ExprString(m.Type))
		item.str("doc", docText(m.Doc))
		item.str("line_comment", docText(m.Comment))
		d.posMember(item, "pos", m.Names[0].Pos())
		item.end()
	})
	o.strings("embeds", embeds)
}

// ---- constants and variables --------------------------------------------------

func (d *describer) valueSpec(spec *ast.ValueSpec, i int, typ ast.Expr, implied bool, place specPlace) []byte {
	doc, groupDoc := place.docs(spec.Doc)
	keyword := "var"
	if place.decl.Tok == token.CONST {
		keyword = "const"
	}
	c := common{name: spec.Names[i], kind: keyword, start: spec.Pos(), end: spec.End(),
		declStart: place.decl.Pos(), declEnd: place.decl.End(),
		doc: doc, groupDoc: groupDoc, lineGroup: spec.Comment}
	typeText := ""
	if typ != nil {
		typeText = types.ExprString(typ)
	}
	value := ""
	if keyword == "const" && i < len(spec.Values) {
		value = types.ExprString(spec.Values[i])
	}
	c.signature = keyword + " " + spec.Names[i].Name
	if typeText != "" {
		c.signature += " " + typeText
	}
	if value != "" {
		c.signature += " = " + value
	}

	var buf bytes.Buffer
	o := newObject(&buf)
	d.writeCommon(o, c)
	o.str("type", typeText)
	o.flag("type_implied", implied)
	o.str("value", value)
	if place.grouped {
		o.key("group")
		group := newObject(&buf)
		group.integer("index", place.index)
		group.integer("size", len(place.decl.Specs))
		if keyword == "const" {
			group.integer("iota", place.index)
		}
		group.end()
	}
	o.end()
	return buf.Bytes()
}
