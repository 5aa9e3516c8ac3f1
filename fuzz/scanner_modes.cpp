/*
 * Scans one source twice, once in each skipping mode, and compares what the scans recorded. Each
 * scan gets its own position table, error list and scanner, so neither affects the other. Tokens
 * are compared first, then line starts, then rendered errors, and the first mismatch ends the
 * comparison.
 */
#include "fuzz/scanner_modes.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "source/position_table.h"
#include "syntax/error_list.h"
#include "syntax/scanner.h"

namespace declsift::fuzz {
namespace {

using syntax::Scanner;
using syntax::Token;
using syntax::TokenKind;

struct Scan {
  std::vector<Token> tokens;
  std::vector<source::Offset> lineStarts;
  std::string errors;
};

Scan scan(std::string_view source, Scanner::Skipping skipping) {
  source::PositionTable table("fuzz.go", static_cast<source::Offset>(source.size()));
  syntax::ErrorList errors(table);
  Scanner scanner(source, table, errors, skipping);
  Scan result;
  // The EndOfFile token is stored too, so the list is never empty and back() is valid in the
  // condition.
  do {
    result.tokens.push_back(scanner.next());
  } while (result.tokens.back().kind != TokenKind::EndOfFile);
  result.lineStarts = table.lineStarts();
  result.errors = errors.render();
  return result;
}

bool sameToken(const Token& a, const Token& b) {
  return a.kind == b.kind && a.offset == b.offset && a.text == b.text &&
         a.commentEnd == b.commentEnd;
}

}  // namespace

std::string scannerModesFault(std::string_view source) {
  const Scan bulk = scan(source, Scanner::Skipping::Bulk);
  const Scan plain = scan(source, Scanner::Skipping::Plain);
  // With 5 and 7 tokens, indices 0 to 4 are compared; index 4 is EndOfFile only in the shorter
  // scan, so the loop reports it.
  const std::size_t common = std::min(bulk.tokens.size(), plain.tokens.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (!sameToken(bulk.tokens[i], plain.tokens[i])) {
      // When only kind or commentEnd differs, both sides print the same text and offset.
      return "token " + std::to_string(i) + " differs: bulk \"" + std::string(bulk.tokens[i].text) +
             "\" at " + std::to_string(bulk.tokens[i].offset) + ", plain \"" +
             std::string(plain.tokens[i].text) + "\" at " + std::to_string(plain.tokens[i].offset);
    }
  }
  if (bulk.tokens.size() != plain.tokens.size()) return "token counts differ";
  if (bulk.lineStarts != plain.lineStarts) return "line starts differ";
  if (bulk.errors != plain.errors) {
    return "errors differ: bulk " + bulk.errors + "; plain " + plain.errors;
  }
  return {};
}

}  // namespace declsift::fuzz
