#pragma once

// The parser's private state and the declarations of its parse functions,
// which are spread over parser_decl.cpp, parser_type.cpp, parser_expr.cpp
// and parser_stmt.cpp by area of the grammar; token handling, errors and
// limits are in parser_state.cpp, start positions in parser_positions.cpp.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <span>
#include <string_view>
#include <vector>

#include "source/position_table.h"
#include "syntax/arena.h"
#include "syntax/ast.h"
#include "syntax/error_list.h"
#include "syntax/large_stack.h"
#include "syntax/parser.h"
#include "syntax/scanner.h"
#include "syntax/token.h"

namespace declsift::syntax::parsing {

// A set of token kinds, used for the recovery points of advance().
class TokenSet {
 public:
  constexpr TokenSet(std::initializer_list<TokenKind> kinds) {
    for (TokenKind kind : kinds) {
      auto index = static_cast<unsigned>(kind);
      bits_[index / 64] |= std::uint64_t{1} << (index % 64);
    }
  }
  constexpr bool contains(TokenKind kind) const {
    auto index = static_cast<unsigned>(kind);
    return (bits_[index / 64] >> (index % 64)) & 1;
  }

 private:
  std::uint64_t bits_[2] = {0, 0};
};

// Tokens at which a statement may start: where recovery inside function
// bodies resumes.
inline constexpr TokenSet kStatementStart = {
    TokenKind::Break,       TokenKind::Const,  TokenKind::Continue, TokenKind::Defer,
    TokenKind::Fallthrough, TokenKind::For,    TokenKind::Go,       TokenKind::Goto,
    TokenKind::If,          TokenKind::Return, TokenKind::Select,   TokenKind::Switch,
    TokenKind::Type,        TokenKind::Var,
};

// Tokens at which a top-level declaration may start.
inline constexpr TokenSet kDeclarationStart = {
    TokenKind::Import,
    TokenKind::Const,
    TokenKind::Type,
    TokenKind::Var,
};

// Tokens that may follow an expression: where recovery inside expressions
// resumes.
inline constexpr TokenSet kExpressionEnd = {
    TokenKind::Comma,      TokenKind::Colon,        TokenKind::Semicolon,
    TokenKind::RightParen, TokenKind::RightBracket, TokenKind::RightBrace,
};

// How parseSimpleStmt treats what follows its expression list.
enum class SimpleStmtMode { Basic, LabelOk, RangeOk };

// A simple statement, or the header of a range clause when `isRange`.
struct SimpleStmt {
  const Stmt* stmt = nullptr;
  bool isRange = false;
  NodeList<const Expr> rangeLeft;  // the key and value expressions
  Offset opPos = kNoPosition;
  TokenKind op = TokenKind::Illegal;
  Offset rangePos = kNoPosition;
  const Expr* rangeOperand = nullptr;
};

// What a parenthesised or bracketed parameter list holds; it decides where
// `...` may stand.
enum class ParamListKind { TypeParams, Receiver, Params, Results };

// A type parameter name and the start of its constraint, split off an
// expression; no name when the expression does not split.
struct NameSplit {
  const Identifier* name = nullptr;
  const Expr* constraint = nullptr;
};

// One parameter as parsed, before the names and types of the list are
// distributed.
struct ParamEntry {
  const Identifier* name = nullptr;
  const Expr* type = nullptr;
};

// A binary operator waiting for its right operand; see parseBinaryExpr.
struct PendingOperator {
  BinaryExpr* binary;
  int minPrecedence;  // of the loop that the operand interrupted
  int raised;         // the nesting levels that loop had entered
};

class Parser {
 public:
  Parser(std::string_view source, source::PositionTable& table, ErrorList& errors,
         DeclarationSink& sink, ParsedFile& file, ParseOptions options);

  // SourceFile = PackageClause ";" { ImportDecl ";" } { TopLevelDecl ";" } .
  void parseSourceFile();

 private:
  // ---- tokens (parser_state.cpp) ----
  // Called for every token, so inline; comments are gathered out of line.
  void next() {
    if (stopped_) return;
    Offset previous = token_.offset;
    scanner_.next(token_);
    if (token_.kind == TokenKind::Comment) [[unlikely]] consumeComments(previous);
  }
  void consumeComments(Offset previousTokenStart);
  void consumeCommentGroup(int lineGap);
  // Most expected tokens are there: only the complaint is out of line.
  Offset expect(TokenKind kind) {
    Offset pos = token_.offset;
    if (token_.kind != kind) expectedInstead(kind, pos);
    next();
    return pos;
  }
  void expectedInstead(TokenKind kind, Offset pos);
  Offset expectOrNoPosition(TokenKind kind);
  // The three below are called at the end of most lists and statements:
  // the common case is inline, the complaints out of line.
  Offset expectClosing(TokenKind kind, std::string_view context) {
    if (token_.kind != kind) [[unlikely]] return expectMissingClosing(kind, context);
    Offset pos = token_.offset;
    next();
    return pos;
  }
  Offset expectMissingClosing(TokenKind kind, std::string_view context);
  void expectSemicolon() {
    if (at(TokenKind::Semicolon)) [[likely]] {
      next();
    } else if (!at(TokenKind::RightParen) && !at(TokenKind::RightBrace)) {
      missingSemicolon();
    }
  }
  void missingSemicolon();
  // True when a list goes on: at a comma, or at anything but `follow`, the
  // token that closes the list.
  bool atComma(std::string_view context, TokenKind follow) {
    if (at(TokenKind::Comma)) return true;
    if (at(follow)) return false;
    missingComma(context);
    return true;
  }
  void missingComma(std::string_view context);
  void advance(const TokenSet& to);
  bool at(TokenKind kind) const { return token_.kind == kind; }
  bool atNewline() const { return token_.kind == TokenKind::Semicolon && token_.text == "\n"; }

  // ---- errors (parser_state.cpp) ----
  void error(Offset pos, std::string_view message);
  void errorExpected(Offset pos, std::string_view what);
  void stop();

  // ---- nesting and scopes (parser_state.cpp) ----
  class Nesting {
   public:
    explicit Nesting(Parser& parser) : parser_(parser) { parser_.enterNesting(); }
    ~Nesting() { --parser_.nestingLevel_; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;

   private:
    Parser& parser_;
  };
  // Entered on every level of every expression, so the checks are inline.
  // Every recursion of the parser passes here, so this is also where a
  // stack too small for the input (no large one could be had) is caught.
  void enterNesting() {
    if (++nestingLevel_ > kMaxNestingLevel) nestedTooDeep();
    if (reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) < stackFloor_) {
      throw std::bad_alloc();
    }
  }
  void nestedTooDeep();
  static constexpr int kMaxNestingLevel = 100'000;

  class Scope {
   public:
    Scope(Parser& parser, Offset opener);
    ~Scope() { --parser_.scopeDepth_; }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    Parser& parser_;
  };

  // ---- node building (parser_state.cpp) ----
  // A zeroed node of type T with its kind set; offsets that may be absent
  // must be set by the caller.
  template <typename T>
  T* make() {
    T* node = arena_.make<T>();
    if constexpr (requires { T::kKind; }) node->kind = T::kKind;
    return node;
  }
  template <typename T>
  NodeList<const T> finish(std::vector<const T*>& scratch, std::size_t mark) {
    std::span<const T* const> items(scratch.data() + mark, scratch.size() - mark);
    std::span<const T*> copied = arena_.copy(items);
    scratch.resize(mark);
    return copied;
  }
  // Most lists have one element: it is stored without the scratch stack.
  template <typename T>
  NodeList<const T> single(const T* item) {
    return {arena_.make<const T*>(item), 1};
  }
  const Identifier* makeIdentifier(Offset pos, std::string_view name) {
    Identifier* identifier = make<Identifier>();
    identifier->pos = pos;
    identifier->name = name;
    return identifier;
  }
  const BadExpr* makeBadExpr(Offset from, Offset to);
  const BadStmt* makeBadStmt(Offset from, Offset to);
  const Expr* makeIndexExpr(const Expr* operand, Offset leftBracket, NodeList<const Expr> indices,
                            Offset rightBracket);
  Offset safeEnd(const Node* node) const;

  // ---- declarations (parser_decl.cpp) ----
  const Decl* parseDeclaration(const TokenSet& sync);
  const GenDecl* parseGenDecl(TokenKind keyword);
  const DeclSpec* parseDeclSpec(TokenKind keyword);
  const ImportSpec* parseImportSpec();
  const ValueSpec* parseValueSpec(TokenKind keyword);
  const TypeSpec* parseTypeSpec();
  NameSplit splitNameAndConstraint(const Expr* x, bool force);
  const FuncDecl* parseFunctionDecl();
  void deliver(const Decl* decl, Arena::Mark mark);

  // ---- types (parser_type.cpp) ----
  const Expr* parseType();
  const Expr* parseTypeOr(std::string_view expected);
  const Expr* tryType();
  const Expr* parseTypeName(const Identifier* first);
  const Expr* parseQualifiedType(const Identifier* first);
  const Expr* parseTypeArguments(const Expr* type);
  const ArrayType* parseArrayType(Offset leftBracket, const Expr* length);
  const StructType* parseStructType();
  const Field* parseFieldDecl();
  const Expr* parseArrayFieldOrTypeInstance(const Identifier*& name);
  const StarExpr* parsePointerType();
  const Ellipsis* parseDotsType();
  const FuncType* parseFunctionType();
  const FieldList* parseTypeParams();
  const FieldList* parseParameters(ParamListKind kind);
  const FieldList* finishTypeParams(const Identifier* firstName, const Expr* firstType,
                                    Offset leftBracket);
  NodeList<const Field> parseParameterList(const Identifier* firstName, const Expr* firstType,
                                           ParamListKind kind);
  void checkEllipses(std::span<const ParamEntry> entries, ParamListKind kind);
  ParamEntry parseParameterDecl(const Identifier* name, bool typeSetsOk);
  const FieldList* parseResult();
  const InterfaceType* parseInterfaceType();
  const Field* parseMethodElem();
  const Expr* parseTypeElem(const Expr* first);
  const Expr* parseTypeTerm();
  const MapType* parseMapType();
  const ChanType* parseChannelType();
  const FieldList* makeFieldList(Offset opening, NodeList<const Field> fields, Offset closing);
  const Field* makeField(NodeList<const Identifier> names, const Expr* type,
                         const BasicLiteral* tag);

  // ---- expressions (parser_expr.cpp) ----
  // Nearly a third of all tokens are read here, so the common case is inline.
  const Identifier* parseIdentifier() {
    if (!at(TokenKind::Identifier)) [[unlikely]] return missingIdentifier();
    Offset pos = token_.offset;
    std::string_view name = token_.text;
    next();
    return makeIdentifier(pos, name);
  }
  const Identifier* missingIdentifier();
  NodeList<const Identifier> parseIdentifierList();
  const Expr* parseExpression();
  const Expr* parseRhs();
  NodeList<const Expr> parseExpressionList();
  NodeList<const Expr> parseList(bool inRhs);
  const Expr* parseBinaryExpr(const Expr* left, int minPrecedence);
  const Expr* parseOperandQuickly();
  const Expr* parseUnaryExpr();
  const Expr* parseUnaryOperation();
  const Expr* parsePrimaryExpr(const Expr* operand);
  const Expr* parseOperand();
  const Expr* parseFunctionTypeOrLit();
  const Expr* parseTypeAssertion(const Expr* operand);
  const Expr* parseIndexOrSliceOrInstance(const Expr* operand);
  const CallExpr* parseCallOrConversion(const Expr* function);
  const Expr* parseLiteralValue(const Expr* type);
  NodeList<const Expr> parseElementList();
  void checkElementList();
  const Expr* parseElement();
  const Expr* parseValue();

  // ---- statements (parser_stmt.cpp) ----
  const Stmt* parseStatement();
  NodeList<const Stmt> parseStatementList();
  const Stmt* checkStatementList();
  const BlockStmt* parseBody();
  const BlockStmt* parseBlockStmt();
  SimpleStmt parseSimpleStmt(SimpleStmtMode mode);
  const Stmt* parseGoStmt();
  const Stmt* parseDeferStmt();
  const Expr* parseCallExpr(std::string_view statement);
  const Stmt* parseReturnStmt();
  const Stmt* parseBranchStmt(TokenKind keyword);
  const Stmt* parseIfStmt();
  void parseIfHeader(const Stmt*& init, const Expr*& condition);
  const Expr* makeExpr(const Stmt* stmt, std::string_view want);
  const Stmt* parseSwitchStmt();
  bool isTypeSwitchGuard(const Stmt* stmt);
  const Stmt* parseCaseClause();
  const Stmt* parseSelectStmt();
  const Stmt* parseCommClause();
  const Stmt* parseForStmt();

  std::string_view source_;
  source::PositionTable& table_;
  ErrorList& errors_;
  DeclarationSink& sink_;
  ParsedFile& file_;
  Scanner scanner_;
  Arena arena_;
  const ParseOptions options_;
  // Whether parseOperandQuickly and parseExpression take their quick
  // paths: with Bodies::BracesOnly, as the programs run; Bodies::Built keeps
  // the plain ones, for the tests that compare the two modes.
  const bool quickOperands_;

  Token token_;
  // Set when the parse must end at once. From then on the file seems to
  // end: every parse function returns quickly, without unwinding the
  // (possibly very deep) stack by an exception, and nothing more is
  // scanned or reported.
  bool stopped_ = false;

  // Recovery progress guard: advance() stops at most ten times at the same
  // position before it insists on moving on.
  Offset syncPos_ = kNoPosition;
  int syncCount_ = 0;

  // Below 0 inside the header of an if, for or switch statement, where a
  // `{` after a type name opens the body rather than a composite literal.
  int expressionLevel_ = 0;
  // On the right-hand side of an assignment or declaration, where a lone
  // `=` is taken for a mistyped `==`.
  bool inRhs_ = false;

  int nestingLevel_ = 0;
  // The parse runs on the thread that constructs the parser.
  std::uintptr_t stackFloor_ = stackFloor();
  // Scopes are counted as Go's identifier resolution opens them, from the
  // package scope at 1; the first one opened too deep is remembered and
  // reported once the declarations are parsed.
  int scopeDepth_ = 1;
  Offset scopeLimitPos_ = kNoPosition;

  // Lists under construction, used as stacks: a nested list is finished
  // before its enclosing list takes its next element.
  std::vector<const Expr*> exprScratch_;
  std::vector<const Stmt*> stmtScratch_;
  std::vector<const Identifier*> identScratch_;
  std::vector<const DeclSpec*> declSpecScratch_;
  std::vector<const Field*> fieldScratch_;
  std::vector<ParamEntry> paramScratch_;
  std::vector<PendingOperator> operatorScratch_;
};

}  // namespace declsift::syntax::parsing
