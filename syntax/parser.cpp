/*
 * Creates the result and a parser that fills it by reference, then runs the whole parse on a stack
 * picked for the source length.
 */
#include "syntax/parser.h"

#include "syntax/large_stack.h"
#include "syntax/parser_state.h"

namespace declsift::syntax {

ParsedFile parseFile(std::string_view source, source::PositionTable& table, ErrorList& errors,
                     DeclarationSink& sink, ParseOptions options) {
  ParsedFile file;
  runWithStackFor(source.size(), [&] {
    parsing::Parser parser(source, table, errors, sink, file, options);
    parser.parseSourceFile();
  });
  return file;
}

}  // namespace declsift::syntax
