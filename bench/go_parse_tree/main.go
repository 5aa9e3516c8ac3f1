// go_parse_tree DIR: parses every .go file under DIR with go/parser, comments
// kept, one file after another on one goroutine, and prints the number of
// top-level declarations of the files that parsed, the number of files and
// the number that failed. bench/peers.sh runs it beside declsift-batch for
// speed figures only.
package main

import (
	"fmt"
	"go/parser"
	"go/token"
	"io/fs"
	"os"
	"path/filepath"
	"strings"
)

func main() {
	if len(os.Args) != 2 {
		fmt.Fprintln(os.Stderr, "usage: go_parse_tree DIR")
		os.Exit(1)
	}
	declarations, files, failed := 0, 0, 0
	walk := func(path string, entry fs.DirEntry, err error) error {
		if err != nil {
			return err
		}
		if !entry.Type().IsRegular() || !strings.HasSuffix(path, ".go") {
			return nil
		}
		files++
		file, err := parser.ParseFile(token.NewFileSet(), path, nil, parser.ParseComments)
		if err != nil {
			failed++
			return nil
		}
		declarations += len(file.Decls)
		return nil
	}
	if err := filepath.WalkDir(os.Args[1], walk); err != nil {
		fmt.Fprintln(os.Stderr, err)
		os.Exit(2)
	}
	fmt.Printf("%d declarations in %d files (%d not parsed)\n", declarations, files, failed)
}
