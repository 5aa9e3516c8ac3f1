#include "syntax/parser_state.h"

#include <cstdint>
#include <string>
#include <vector>

#include "source/huge_pages.h"
#include "source/thread_with_stack.h"

namespace declsift::syntax::parsing {
namespace {

constexpr int kMaxScopeDepth = 1'000;

// Go's own tree holds a comment in some 190 bytes of source and a group in
// some 370. Room for twice as many, as for the lines, spares the lists of
// most files (87 % and 92 % of those of 8 kB or more) the copies that
// growth makes, which touch twice their memory. Room never filled costs
// address space only, which a file without comments does not pay: the
// lists are sized at the first comment, for the source after it.
constexpr std::size_t kSourceBytesPerComment = 96;
constexpr std::size_t kSourceBytesPerGroup = 192;
// Under a memory limit, though, that address space is taken from what the
// rest of the parse needs, and a large file with few comments after its
// first would fail under a limit that it fits with lists that grow as they
// fill (one of 6.6 MB needed a fifth more). So under a limit nothing is
// reserved; for less source than this the room is too little to matter,
// and the limit is not read.
constexpr std::size_t kLimitReadFromSourceBytes = std::size_t{256} << 10;

template <typename T>
void reserveFor(std::vector<T>& list, std::size_t sourceBytes, std::size_t sourceBytesPerItem) {
  list.reserve(sourceBytes / sourceBytesPerItem);
  source::adviseHugePages(list.data(), list.capacity() * sizeof(T));
}

void reserveCommentLists(ParsedFile& file, std::size_t sourceBytesLeft) {
  if (sourceBytesLeft >= kLimitReadFromSourceBytes && source::memoryLimit() != SIZE_MAX) {
    return;
  }
  reserveFor(file.comments, sourceBytesLeft, kSourceBytesPerComment);
  reserveFor(file.commentGroups, sourceBytesLeft, kSourceBytesPerGroup);
}

// The text of a raw string literal as Go reports it: without carriage returns.
std::string withoutCarriageReturns(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (char c : text) {
    if (c != '\r') result += c;
  }
  return result;
}

}  // namespace

Parser::Parser(std::string_view source, source::PositionTable& table, ErrorList& errors,
               DeclarationSink& sink, ParsedFile& file, ParseOptions options)
    : source_(source),
      table_(table),
      errors_(errors),
      sink_(sink),
      file_(file),
      scanner_(source, table, errors),
      options_(options),
      quickOperands_(options.bodies == Bodies::BracesOnly) {
  // No token yet: the comments before the first one trail nothing.
  token_.offset = kNoPosition;
}

// ---- tokens ----

// A comment on the line where the previous token starts trails that token
// and groups only with comments on the same line; the others group with
// comments on the next line too. The scanner tells each comment's lines.
void Parser::consumeComments(Offset previousTokenStart) {
  if (file_.commentGroups.empty()) {
    reserveCommentLists(file_, source_.size() - static_cast<std::size_t>(token_.offset));
  }
  if (previousTokenStart != kNoPosition &&
      previousTokenStart >= scanner_.commentLines().firstLineStart) {
    consumeCommentGroup(0);
  }
  while (token_.kind == TokenKind::Comment) consumeCommentGroup(1);
}

void Parser::consumeCommentGroup(int lineGap) {
  auto first = static_cast<std::uint32_t>(file_.comments.size());
  std::int64_t endLine = scanner_.commentLines().first;
  while (token_.kind == TokenKind::Comment) {
    const CommentLines& lines = scanner_.commentLines();
    if (lines.first > endLine + lineGap) break;
    Offset sourceEnd = token_.offset + static_cast<Offset>(token_.text.size());
    file_.comments.push_back(Comment{token_.offset, token_.commentEnd, sourceEnd});
    endLine = lines.last;
    scanner_.next(token_);
  }
  auto count = static_cast<std::uint32_t>(file_.comments.size()) - first;
  file_.commentGroups.push_back(CommentGroup{first, count, lineGap == 0});
}

void Parser::expectedInstead(TokenKind kind, Offset pos) {
  std::string what = "'";
  what += spelling(kind);
  what += "'";
  errorExpected(pos, what);
}

Offset Parser::expectOrNoPosition(TokenKind kind) {
  bool found = token_.kind == kind;
  Offset pos = expect(kind);
  return found ? pos : kNoPosition;
}

// A closing token that is missing before a line break is most likely a
// missing comma: the line break made a semicolon of it.
Offset Parser::expectMissingClosing(TokenKind kind, std::string_view context) {
  if (atNewline()) {
    std::string message = "missing ',' before newline in ";
    message += context;
    error(token_.offset, message);
    next();
  }
  return expect(kind);
}

// A semicolon may be left out before a closing ) or }. A comma in its place
// is taken for it, with a complaint.
void Parser::missingSemicolon() {
  errorExpected(token_.offset, "';'");
  if (at(TokenKind::Comma)) {
    next();
  } else {
    advance(kStatementStart);
  }
}

// A list goes on at anything but the token that closes it, with a
// complaint, as if the comma had been there.
void Parser::missingComma(std::string_view context) {
  std::string message = "missing ','";
  if (atNewline()) message += " before newline";
  message += " in ";
  message += context;
  error(token_.offset, message);
}

// Skips to the next token of `to`. Several parse functions may try to
// recover at one position; the count keeps them from looping there: after
// ten stops at the same place, a recovery point must lie further on.
void Parser::advance(const TokenSet& to) {
  for (; !at(TokenKind::EndOfFile); next()) {
    if (!to.contains(token_.kind)) continue;
    if (token_.offset == syncPos_ && syncCount_ < 10) {
      ++syncCount_;
      return;
    }
    if (token_.offset > syncPos_) {
      syncPos_ = token_.offset;
      syncCount_ = 0;
      return;
    }
  }
}

// ---- errors ----

void Parser::error(Offset pos, std::string_view message) {
  if (stopped_) return;
  if (errors_.addSyntax(pos, message) == ErrorList::Verdict::Stop) stop();
}

void Parser::stop() {
  stopped_ = true;
  token_ = Token{TokenKind::EndOfFile, static_cast<Offset>(source_.size()), {}, 0};
}

void Parser::errorExpected(Offset pos, std::string_view what) {
  if (stopped_) return;
  std::string message = "expected ";
  message += what;
  if (pos == token_.offset) {
    if (atNewline()) {
      message += ", found newline";
    } else if (isLiteral(token_.kind)) {
      message += ", found ";
      if (token_.kind == TokenKind::String && !token_.text.empty() && token_.text[0] == '`') {
        message += withoutCarriageReturns(token_.text);
      } else {
        message += token_.text;
      }
    } else {
      message += ", found '";
      message += spelling(token_.kind);
      message += "'";
    }
  }
  error(pos, message);
}

// ---- nesting and scopes ----

void Parser::nestedTooDeep() {
  if (stopped_) return;
  error(token_.offset, "exceeded max nesting depth");
  stop();
}

Parser::Scope::Scope(Parser& parser, Offset opener) : parser_(parser) {
  if (++parser_.scopeDepth_ > kMaxScopeDepth && parser_.scopeLimitPos_ == kNoPosition) {
    parser_.scopeLimitPos_ = opener;
  }
}

// ---- node building ----

const BadExpr* Parser::makeBadExpr(Offset from, Offset to) {
  BadExpr* bad = make<BadExpr>();
  bad->from = from;
  bad->to = to;
  return bad;
}

const BadStmt* Parser::makeBadStmt(Offset from, Offset to) {
  BadStmt* bad = make<BadStmt>();
  bad->from = from;
  bad->to = to;
  return bad;
}

const Expr* Parser::makeIndexExpr(const Expr* operand, Offset leftBracket,
                                  NodeList<const Expr> indices, Offset rightBracket) {
  IndexExpr* index = make<IndexExpr>();
  index->operand = operand;
  index->leftBracket = leftBracket;
  index->indices = indices;
  index->rightBracket = rightBracket;
  return index;
}

// The end of `node`, kept inside the file: the end of a node built during
// recovery can lie beyond it.
Offset Parser::safeEnd(const Node* node) const {
  Offset end = endOf(node);
  Offset size = static_cast<Offset>(source_.size());
  return end == kNoPosition || end > size ? size : end;
}

const FieldList* Parser::makeFieldList(Offset opening, NodeList<const Field> fields,
                                       Offset closing) {
  FieldList* list = make<FieldList>();
  list->opening = opening;
  list->fields = fields;
  list->closing = closing;
  return list;
}

const Field* Parser::makeField(NodeList<const Identifier> names, const Expr* type,
                               const BasicLiteral* tag) {
  Field* field = make<Field>();
  field->names = names;
  field->type = type;
  field->tag = tag;
  return field;
}

}  // namespace declsift::syntax::parsing
