#include "syntax/parser.h"

#include "syntax/large_stack.h"
#include "syntax/parser_state.h"

namespace declsift::syntax {

ParsedFile parseFile(std::string_view source, source::PositionTable& table, ErrorList& errors,
                     DeclarationSink& sink) {
  ParsedFile file;
  runWithLargeStack([&] {
    parsing::Parser parser(source, table, errors, sink, file);
    try {
      parser.parseSourceFile();
    } catch (const parsing::Bailout&) {
      // The errors that made the parse stop are in the list already.
    }
  });
  return file;
}

}  // namespace declsift::syntax
