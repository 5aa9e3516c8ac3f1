// Statements.

#include <optional>
#include <string>

#include "syntax/parser_state.h"

namespace declsift::syntax::parsing {
namespace {

// Turns Go statements into arena nodes, deciding each by the current token in token_.
// parseStatement dispatches on that token; statement lists loop over it, and compound statements
// come back to it through their blocks and clauses. parseSimpleStmt serves both plain statements
// and the headers of if, switch and for. It leaves the token after the statement to its caller,
// except after a label, whose inner statement takes its own semicolon. Headers set
// expressionLevel_ to -1 and must restore it before the body is parsed. Mistakes are reported and
// replaced by BadStmt or BadExpr nodes, so parsing goes on.
const Expr* unparen(const Expr* x) {
  while (auto paren = as<ParenExpr>(x)) x = paren->inner;
  return x;
}

// The absent type is the mark of `x.(type)`. An ordinary assertion such as `x.(int)` has one, so a
// switch over it stays an expression switch.
bool isTypeSwitchAssert(const Expr* x) {
  auto assertion = as<TypeAssertExpr>(x);
  return assertion != nullptr && assertion->type == nullptr;
}

}  // namespace

// Statement = Declaration | LabeledStmt | SimpleStmt | GoStmt | ReturnStmt |
//             BreakStmt | ContinueStmt | GotoStmt | FallthroughStmt | Block |
//             IfStmt | SwitchStmt | SelectStmt | ForStmt | DeferStmt .
const Stmt* Parser::parseStatement() {
  // Held until the statement is finished, so blocks within blocks and chains of labels add up.
  // Past kMaxNestingLevel the parse is stopped, and the loops above see the end of the file.
  Nesting nesting(*this);
  switch (token_.kind) {
    case TokenKind::Const:
    case TokenKind::Type:
    case TokenKind::Var: {
      DeclStmt* stmt = make<DeclStmt>();
      // Inside a body, recovery from a broken declaration may resume at any statement keyword, not
      // just at the top-level declaration keywords.
      stmt->decl = parseDeclaration(kStatementStart);
      return stmt;
    }
    // These tokens can begin an expression, and a simple statement or a label starts with one.
    // Type keywords belong here too, as in `[]int{1}[0]++` or `struct{}{}`.
    case TokenKind::Identifier:
    case TokenKind::Int:
    case TokenKind::Float:
    case TokenKind::Imaginary:
    case TokenKind::Char:
    case TokenKind::String:
    case TokenKind::Func:
    case TokenKind::LeftParen:
    case TokenKind::LeftBracket:
    case TokenKind::Struct:
    case TokenKind::Map:
    case TokenKind::Chan:
    case TokenKind::Interface:
    case TokenKind::Add:
    case TokenKind::Sub:
    case TokenKind::Mul:
    case TokenKind::And:
    case TokenKind::Xor:
    case TokenKind::Arrow:
    case TokenKind::Not: {
      // Labels are allowed only in statement position; the headers pass Basic or RangeOk, so a
      // colon there is an error.
      const Stmt* stmt = parseSimpleStmt(SimpleStmtMode::LabelOk).stmt;
      // A labeled statement has consumed the semicolon of its statement.
      if (stmt->kind != NodeKind::LabeledStmt) expectSemicolon();
      return stmt;
    }
    case TokenKind::Go:
      return parseGoStmt();
    case TokenKind::Defer:
      return parseDeferStmt();
    case TokenKind::Return:
      return parseReturnStmt();
    case TokenKind::Break:
    case TokenKind::Continue:
    case TokenKind::Goto:
    case TokenKind::Fallthrough:
      return parseBranchStmt(token_.kind);
    case TokenKind::LeftBrace: {
      const Stmt* block = parseBlockStmt();
      // parseBlockStmt leaves the semicolon alone because an `else` may follow the brace of an if
      // body. A block standing as a statement must therefore take it here.
      expectSemicolon();
      return block;
    }
    case TokenKind::If:
      return parseIfStmt();
    case TokenKind::Switch:
      return parseSwitchStmt();
    case TokenKind::Select:
      return parseSelectStmt();
    case TokenKind::For:
      return parseForStmt();
    case TokenKind::Semicolon: {
      EmptyStmt* empty = make<EmptyStmt>();
      empty->semicolon = token_.offset;
      // Must be read before next() replaces the token. It is true for a semicolon made from a line
      // break and false for a written `;`.
      empty->implicit = atNewline();
      next();
      return empty;
    }
    case TokenKind::RightBrace: {
      // The semicolon before a closing brace may be left out.
      EmptyStmt* empty = make<EmptyStmt>();
      // The brace is not consumed, since it closes the enclosing block. Statement lists stop
      // before a `}` themselves, so this case serves a label right before one: `L: }` labels an
      // empty statement placed at the brace.
      empty->semicolon = token_.offset;
      empty->implicit = true;
      return empty;
    }
    default: {
      // Kept from before the recovery, so that the BadStmt spans the skipped tokens.
      Offset pos = token_.offset;
      errorExpected(pos, "statement");
      // Tokens in kStatementStart have their own cases above, so the one at hand is not a recovery
      // point and advance() moves past it. Without that progress the loop of a statement list
      // could spin here. At the end of the file nothing moves, but the lists end there too.
      advance(kStatementStart);
      return makeBadStmt(pos, token_.offset);
    }
  }
}

// StatementList = { Statement ";" } .
NodeList<const Stmt> Parser::parseStatementList() {
  // Nested lists share this stack, each working above its own mark. With 2 statements pending in
  // an outer block the mark is 2; after 3 more, finish() copies entries 2 to 4 into the arena and
  // cuts the stack back to 2.
  std::size_t mark = stmtScratch_.size();
  // The stopping token is left for the caller: a clause loop goes on at `case`, while a block
  // expects `}` and complains about anything else. The end of the file must stop the loop too, as
  // that is what stop() makes token_ look like.
  while (!at(TokenKind::Case) && !at(TokenKind::Default) && !at(TokenKind::RightBrace) &&
         !at(TokenKind::EndOfFile)) {
    const Stmt* stmt = parseStatement();
    stmtScratch_.push_back(stmt);
  }
  return finish(stmtScratch_, mark);
}

// StatementList = { Statement ";" } .
// Parsed only for its errors: each statement's nodes are given back when
// the next statement begins. Nothing outlives a statement but positions and
// counts in the parser's state, so the arena may be rewound to where the
// list began. The last statement is still there when the list ends, for a
// body whose closing brace is missing: its end is that statement's.
const Stmt* Parser::checkStatementList() {
  // The caller's BlockStmt is allocated before this mark and so survives the rewinds. A body
  // nested inside a statement takes a later mark of its own, so its rewinds spare the nodes of the
  // statement around it.
  Arena::Mark mark = arena_.mark();
  const Stmt* last = nullptr;
  while (!at(TokenKind::Case) && !at(TokenKind::Default) && !at(TokenKind::RightBrace) &&
         !at(TokenKind::EndOfFile)) {
    // Rewinding before a statement rather than after it keeps the final one intact. `last` points
    // to released memory until the next line sets it again, so it must not be read in between.
    arena_.rewind(mark);
    last = parseStatement();
  }
  return last;
}

// FunctionBody = Block . It shares the scope of its signature.
const BlockStmt* Parser::parseBody() {
  BlockStmt* block = make<BlockStmt>();
  block->leftBrace = expect(TokenKind::LeftBrace);
  if (options_.bodies == Bodies::Built) {
    block->statements = parseStatementList();
    // A missing brace is recorded as kNoPosition, whereas expect() would return the offset of
    // whatever token stands there.
    block->rightBrace = expectOrNoPosition(TokenKind::RightBrace);
    return block;
  }
  const Stmt* last = checkStatementList();
  block->rightBrace = expectOrNoPosition(TokenKind::RightBrace);
  // Done only when the brace is missing; otherwise a body that was merely checked has an empty
  // statement list, even if its source had statements.
  if (block->rightBrace == kNoPosition && last != nullptr) block->statements = single(last);
  return block;
}

// Block = "{" StatementList "}" .
const BlockStmt* Parser::parseBlockStmt() {
  // Opened while `{` is still the current token, so its offset is the one remembered if this scope
  // is the first beyond the limit.
  Scope scope(*this, token_.offset);
  BlockStmt* block = make<BlockStmt>();
  block->leftBrace = expect(TokenKind::LeftBrace);
  block->statements = parseStatementList();
  block->rightBrace = expectOrNoPosition(TokenKind::RightBrace);
  return block;
}

// SimpleStmt = EmptyStmt | ExpressionStmt | SendStmt | IncDecStmt | Assignment | ShortVarDecl .
// LabeledStmt = Label ":" Statement .
// RangeClause = [ ExpressionList "=" | IdentifierList ":=" ] "range" Expression .
// Which left-hand sides are allowed is left to the type checker.
SimpleStmt Parser::parseSimpleStmt(SimpleStmtMode mode) {
  // Parsed as a left-hand side, since a following `=` must remain an assignment here and not be
  // taken for a mistyped `==`.
  NodeList<const Expr> left = parseList(false);
  SimpleStmt result;

  switch (token_.kind) {
    case TokenKind::Define:
    case TokenKind::Assign:
    case TokenKind::AddAssign:
    case TokenKind::SubAssign:
    case TokenKind::MulAssign:
    case TokenKind::QuoAssign:
    case TokenKind::RemAssign:
    case TokenKind::AndAssign:
    case TokenKind::OrAssign:
    case TokenKind::XorAssign:
    case TokenKind::ShlAssign:
    case TokenKind::ShrAssign:
    case TokenKind::AndNotAssign: {
      // Both are saved because next() overwrites token_.
      Offset pos = token_.offset;
      TokenKind op = token_.kind;
      next();
      // `range` is recognised only after `:=` or `=`, and only in a for header. In other places it
      // is handed to parseList as the start of the right-hand side.
      if (mode == SimpleStmtMode::RangeOk && at(TokenKind::Range) &&
          (op == TokenKind::Define || op == TokenKind::Assign)) {
        // For a range clause `stmt` stays null, so a RangeOk caller has to look at isRange first.
        result.isRange = true;
        result.rangeLeft = left;
        result.opPos = pos;
        result.op = op;
        result.rangePos = token_.offset;
        next();
        result.rangeOperand = parseRhs();
        return result;
      }
      // The two sides are not compared in length: `a, b = 1` gives a node with two expressions on
      // the left and one on the right.
      AssignStmt* assign = make<AssignStmt>();
      assign->left = left;
      assign->opPos = pos;
      assign->op = op;
      assign->right = parseList(true);
      result.stmt = assign;
      return result;
    }
    default:
      break;
  }

  // The remaining forms take a single expression. For `a, b++` the complaint is placed at `a`, and
  // only left[0] goes into the node; the rest are dropped.
  if (left.size() > 1) errorExpected(startOf(left[0]), "1 expression");

  switch (token_.kind) {
    case TokenKind::Colon: {
      Offset colon = token_.offset;
      // The colon is consumed even if no label can stand here, so that the error below does not
      // leave the parser at the same token.
      next();
      auto label = as<Identifier>(left[0]);
      if (mode == SimpleStmtMode::LabelOk && label != nullptr) {
        LabeledStmt* labeled = make<LabeledStmt>();
        labeled->label = label;
        labeled->colon = colon;
        // The inner statement takes its own semicolon, which is why parseStatement expects none
        // after a LabeledStmt. Stacked labels recurse through here, one nesting level each.
        labeled->statement = parseStatement();
        result.stmt = labeled;
        return result;
      }
      // Reported at the colon: the mistake may lie anywhere before it.
      error(colon, "illegal label declaration");
      // Ends just past the colon: with the expression at 10 and the colon at 12, the node covers
      // 10 to 13.
      result.stmt = makeBadStmt(startOf(left[0]), colon + 1);
      return result;
    }
    case TokenKind::Arrow: {
      SendStmt* send = make<SendStmt>();
      send->channel = left[0];
      send->arrow = token_.offset;
      next();
      send->value = parseRhs();
      result.stmt = send;
      return result;
    }
    case TokenKind::Inc:
    case TokenKind::Dec: {
      IncDecStmt* step = make<IncDecStmt>();
      step->operand = left[0];
      step->opPos = token_.offset;
      step->op = token_.kind;
      next();
      result.stmt = step;
      return result;
    }
    // Whatever follows is left for the caller to judge: parseStatement expects a semicolon, a
    // header may expect the `{` of its body.
    default: {
      ExprStmt* stmt = make<ExprStmt>();
      stmt->expr = left[0];
      result.stmt = stmt;
      return result;
    }
  }
}

// GoStmt = "go" Expression .
const Stmt* Parser::parseGoStmt() {
  Offset pos = expect(TokenKind::Go);
  const Expr* call = parseCallExpr("go");
  // Taken before the null check, so that a rejected call still leaves the parser at the next
  // statement.
  expectSemicolon();
  // Only the keyword is covered, 2 being the length of `go`: at offset 40 the node spans 40 to 42.
  // parseDeferStmt does the same with 5.
  if (call == nullptr) return makeBadStmt(pos, pos + 2);
  GoStmt* stmt = make<GoStmt>();
  stmt->goPos = pos;
  stmt->call = call;
  return stmt;
}

// DeferStmt = "defer" Expression .
const Stmt* Parser::parseDeferStmt() {
  Offset pos = expect(TokenKind::Defer);
  const Expr* call = parseCallExpr("defer");
  expectSemicolon();
  if (call == nullptr) return makeBadStmt(pos, pos + 5);
  DeferStmt* stmt = make<DeferStmt>();
  stmt->deferPos = pos;
  stmt->call = call;
  return stmt;
}

// The call of a go or defer statement; nullptr when it is none.
const Expr* Parser::parseCallExpr(std::string_view statement) {
  const Expr* x = parseRhs();
  const Expr* inner = unparen(x);
  // `go (f())` is reported but still accepted: the inner call is used as if the parentheses were
  // not there.
  if (inner != x) {
    std::string message = "expression in ";
    message += statement;
    message += " must not be parenthesized";
    error(startOf(x), message);
    x = inner;
  }
  if (x->kind == NodeKind::CallExpr) return x;
  // A BadExpr gets no further message here, though it yields nullptr like any other expression
  // that is not a call.
  if (x->kind != NodeKind::BadExpr) {
    std::string message = "expression in ";
    message += statement;
    message += " must be function call";
    // Placed at the end of the expression, where the argument list would have begun: for `go f`,
    // right after `f`.
    error(safeEnd(x), message);
  }
  return nullptr;
}

// ReturnStmt = "return" [ ExpressionList ] .
const Stmt* Parser::parseReturnStmt() {
  ReturnStmt* stmt = make<ReturnStmt>();
  stmt->returnPos = expect(TokenKind::Return);
  // A bare return may be followed directly by the closing brace, as in `{ return }`, so both
  // tokens mean that there are no results.
  if (!at(TokenKind::Semicolon) && !at(TokenKind::RightBrace)) stmt->results = parseList(true);
  expectSemicolon();
  return stmt;
}

// BreakStmt       = "break" [ Label ] .
// ContinueStmt    = "continue" [ Label ] .
// GotoStmt        = "goto" Label .
// FallthroughStmt = "fallthrough" .
const Stmt* Parser::parseBranchStmt(TokenKind keyword) {
  BranchStmt* stmt = make<BranchStmt>();
  stmt->keyword = keyword;
  stmt->pos = expect(keyword);
  // goto must have its label; break and continue may.
  if (keyword == TokenKind::Goto ||
      (keyword != TokenKind::Fallthrough && at(TokenKind::Identifier))) {
    stmt->label = parseIdentifier();
  }
  expectSemicolon();
  return stmt;
}

// IfStmt = "if" [ SimpleStmt ";" ] Expression Block [ "else" ( IfStmt | Block ) ] .
const Stmt* Parser::parseIfStmt() {
  // An `else if` calls this method directly, without passing through parseStatement, so long
  // chains have to be counted here as well.
  Nesting nesting(*this);
  IfStmt* stmt = make<IfStmt>();
  stmt->ifPos = expect(TokenKind::If);
  // Stays open over the else branch too, so each `else if` lies one scope deeper. If the
  // surrounding depth is 5, the first if is at 6 and its block at 7; the chained if is also at 7
  // and its block at 8.
  Scope scope(*this, stmt->ifPos);
  parseIfHeader(stmt->init, stmt->condition);
  stmt->body = parseBlockStmt();
  if (at(TokenKind::Else)) {
    next();
    switch (token_.kind) {
      case TokenKind::If:
        // The nested if takes the closing semicolon itself; expecting another one here would
        // report an error in correct code.
        stmt->elseBranch = parseIfStmt();
        break;
      case TokenKind::LeftBrace:
        stmt->elseBranch = parseBlockStmt();
        expectSemicolon();
        break;
      default:
        errorExpected(token_.offset, "if statement or block");
        // Nothing is skipped and no semicolon is expected: after `else x()`, the call is read as
        // the next statement.
        stmt->elseBranch = makeBadStmt(token_.offset, token_.offset);
        break;
    }
  } else {
    // A line break after the brace counts as this semicolon, so an `else` on the next line no
    // longer belongs to the if and is reported as a missing statement.
    expectSemicolon();
  }
  return stmt;
}

// Reads up to the `{` of the body and leaves `condition` non-null in each case, with a BadExpr if
// need be. The first statement is parsed before its role is known: a `{` right after it makes it
// the condition, as in `if x {`; otherwise it is the initializer, as in `if x := f(); x > 0 {`.
void Parser::parseIfHeader(const Stmt*& init, const Expr*& condition) {
  init = nullptr;
  condition = nullptr;
  // Returns before expressionLevel_ is changed, so there is nothing to restore on this path.
  if (at(TokenKind::LeftBrace)) {
    error(token_.offset, "missing condition in if statement");
    condition = makeBadExpr(token_.offset, token_.offset);
    return;
  }

  // A negative level makes the `{` in `if x == y {` open the body instead of a composite literal
  // of type `y`. The old value is put back at the end, because the header may itself lie inside
  // another construct.
  int savedLevel = expressionLevel_;
  expressionLevel_ = -1;

  if (!at(TokenKind::Semicolon)) {
    if (at(TokenKind::Var)) {
      // The keyword is dropped and the rest read as a simple statement, so `var x = 1` continues
      // as the assignment `x = 1`.
      next();
      error(token_.offset, "var declaration not allowed in if initializer");
    }
    init = parseSimpleStmt(SimpleStmtMode::Basic).stmt;
  }

  const Stmt* conditionStmt = nullptr;
  Offset semicolon = kNoPosition;
  bool semicolonIsNewline = false;
  if (!at(TokenKind::LeftBrace)) {
    if (at(TokenKind::Semicolon)) {
      semicolon = token_.offset;
      semicolonIsNewline = atNewline();
      next();
    } else {
      // Complains and skips a token. `semicolon` stays kNoPosition, which keeps the
      // missing-condition message below from being added to this error.
      expect(TokenKind::Semicolon);
    }
    if (!at(TokenKind::LeftBrace)) conditionStmt = parseSimpleStmt(SimpleStmtMode::Basic).stmt;
  } else {
    conditionStmt = init;
    init = nullptr;
  }

  if (conditionStmt != nullptr) {
    condition = makeExpr(conditionStmt, "boolean expression");
  } else if (semicolon != kNoPosition) {
    // Reached when `{` follows the semicolon directly. In `if x` with the brace on the next line,
    // the line break became the semicolon and `x` was taken for the initializer, hence the message
    // about the newline. With a written `;` the condition really is absent.
    error(semicolon, semicolonIsNewline ? "unexpected newline, expecting { after if clause"
                                        : "missing condition in if statement");
  }
  if (condition == nullptr) condition = makeBadExpr(token_.offset, token_.offset);
  expressionLevel_ = savedLevel;
}

// The expression of an expression statement in a header; any other
// statement there is reported, most likely a composite literal that was
// taken for the start of the body.
const Expr* Parser::makeExpr(const Stmt* stmt, std::string_view want) {
  // Null stands for an absent expression and is passed on without complaint, as for `switch {` and
  // `for {`.
  if (stmt == nullptr) return nullptr;
  if (auto expression = as<ExprStmt>(stmt)) return expression->expr;
  std::string message = "expected ";
  message += want;
  message += ", found ";
  // `if x := f() {` is reported as an assignment, `if x++ {` as a simple statement.
  message += stmt->kind == NodeKind::AssignStmt ? "assignment" : "simple statement";
  message += " (missing parentheses around composite literal?)";
  Offset start = startOf(stmt);
  error(start, message);
  return makeBadExpr(start, safeEnd(stmt));
}

// SwitchStmt     = ExprSwitchStmt | TypeSwitchStmt .
// ExprSwitchStmt = "switch" [ SimpleStmt ";" ] [ Expression ] "{" { ExprCaseClause } "}" .
// TypeSwitchStmt = "switch" [ SimpleStmt ";" ] TypeSwitchGuard "{" { TypeCaseClause } "}" .
// TypeSwitchGuard = [ identifier ":=" ] PrimaryExpr "." "(" "type" ")" .
const Stmt* Parser::parseSwitchStmt() {
  Offset pos = expect(TokenKind::Switch);
  // Noted before the scope opens, so that the comparison below tells whether this very scope was
  // the first beyond the limit. An earlier scope that went too deep keeps its position.
  Offset limitBefore = scopeLimitPos_;
  Scope scope(*this, pos);
  bool scopeHitLimit = limitBefore == kNoPosition && scopeLimitPos_ != kNoPosition;

  const Stmt* init = nullptr;
  const Stmt* tag = nullptr;
  if (!at(TokenKind::LeftBrace)) {
    int savedLevel = expressionLevel_;
    expressionLevel_ = -1;
    if (!at(TokenKind::Semicolon)) tag = parseSimpleStmt(SimpleStmtMode::Basic).stmt;
    // Only a semicolon shows that the first statement was the initializer. In `switch x := f(); x
    // {` it moves to init and `x` becomes the tag; in `switch x {` it stays the tag.
    if (at(TokenKind::Semicolon)) {
      next();
      init = tag;
      tag = nullptr;
      if (!at(TokenKind::LeftBrace)) tag = parseSimpleStmt(SimpleStmtMode::Basic).stmt;
    }
    expressionLevel_ = savedLevel;
  }

  // Decided before the clauses are parsed, because the extra guard scope must already be open
  // around them.
  bool typeSwitch = isTypeSwitchGuard(tag);
  // A type switch opens one scope for its init statement (if any) and one
  // for its guard; an expression switch opens one for its whole header.
  std::optional<Scope> guardScope;
  if (typeSwitch && init != nullptr) {
    guardScope.emplace(*this, startOf(tag));
  } else if (typeSwitch && scopeHitLimit) {
    // Without an initializer the scope opened above is the guard's. It was recorded at the
    // `switch` keyword, before the kind of switch was known, so the position is moved to the
    // guard: in `switch v := x.(type)`, to `v`.
    scopeLimitPos_ = startOf(tag);
  }

  BlockStmt* body = make<BlockStmt>();
  body->leftBrace = expect(TokenKind::LeftBrace);
  std::size_t mark = stmtScratch_.size();
  while (at(TokenKind::Case) || at(TokenKind::Default)) {
    const Stmt* clause = parseCaseClause();
    stmtScratch_.push_back(clause);
  }
  body->statements = finish(stmtScratch_, mark);
  // Unlike in a block, a missing brace leaves the offset of the token found instead, not
  // kNoPosition.
  body->rightBrace = expect(TokenKind::RightBrace);
  expectSemicolon();

  if (typeSwitch) {
    TypeSwitchStmt* stmt = make<TypeSwitchStmt>();
    stmt->switchPos = pos;
    stmt->init = init;
    // Kept as a whole statement, since `v := x.(type)` also declares a name. An expression switch
    // reduces its tag to the bare expression below.
    stmt->assign = tag;
    stmt->body = body;
    return stmt;
  }
  SwitchStmt* stmt = make<SwitchStmt>();
  stmt->switchPos = pos;
  stmt->init = init;
  stmt->tag = makeExpr(tag, "switch expression");
  stmt->body = body;
  return stmt;
}

// x.(type) or v := x.(type); v = x.(type) is accepted with a complaint.
bool Parser::isTypeSwitchGuard(const Stmt* stmt) {
  if (stmt == nullptr) return false;
  if (auto expression = as<ExprStmt>(stmt)) return isTypeSwitchAssert(expression->expr);
  auto assign = as<AssignStmt>(stmt);
  if (assign == nullptr || assign->left.size() != 1 || assign->right.size() != 1 ||
      !isTypeSwitchAssert(assign->right[0])) {
    return false;
  }
  if (assign->op == TokenKind::Assign) {
    error(assign->opPos, "expected ':=', found '='");
    return true;
  }
  // With an operator such as `+=` this is no guard; the switch is then treated as an expression
  // switch and makeExpr reports the assignment.
  return assign->op == TokenKind::Define;
}

// ExprCaseClause = ExprSwitchCase ":" StatementList .
// ExprSwitchCase = "case" ExpressionList | "default" .
// TypeCaseClause = TypeSwitchCase ":" StatementList .
// TypeSwitchCase = "case" TypeList | "default" .
// The types of a type switch case are parsed as expressions like any other.
const Stmt* Parser::parseCaseClause() {
  CaseClause* clause = make<CaseClause>();
  clause->casePos = token_.offset;
  // A clause has no braces, so its scope is opened here rather than by parseBlockStmt, and it
  // covers the case expressions as well as the body.
  Scope scope(*this, clause->casePos);
  if (at(TokenKind::Case)) {
    next();
    clause->values = parseList(true);
  } else {
    expect(TokenKind::Default);
  }
  clause->colon = expect(TokenKind::Colon);
  // Ends before the next `case`, `default` or `}`, which the loop of the enclosing switch then
  // examines.
  clause->body = parseStatementList();
  return clause;
}

// SelectStmt = "select" "{" { CommClause } "}" .
const Stmt* Parser::parseSelectStmt() {
  // No scope is opened for the select itself, in contrast to a switch; only its clauses open one
  // each.
  SelectStmt* stmt = make<SelectStmt>();
  stmt->selectPos = expect(TokenKind::Select);
  BlockStmt* body = make<BlockStmt>();
  body->leftBrace = expect(TokenKind::LeftBrace);
  std::size_t mark = stmtScratch_.size();
  while (at(TokenKind::Case) || at(TokenKind::Default)) {
    const Stmt* clause = parseCommClause();
    stmtScratch_.push_back(clause);
  }
  body->statements = finish(stmtScratch_, mark);
  body->rightBrace = expect(TokenKind::RightBrace);
  expectSemicolon();
  stmt->body = body;
  return stmt;
}

// CommClause = CommCase ":" StatementList .
// CommCase   = "case" ( SendStmt | RecvStmt ) | "default" .
// RecvStmt   = [ ExpressionList "=" | IdentifierList ":=" ] RecvExpr .
const Stmt* Parser::parseCommClause() {
  CommClause* clause = make<CommClause>();
  clause->casePos = token_.offset;
  Scope scope(*this, clause->casePos);
  if (at(TokenKind::Case)) {
    next();
    // The list is read before the kind of clause is known. A following `<-` makes it a send, `=`
    // or `:=` a receive that stores its result, and anything else a lone expression such as
    // `<-ch`.
    NodeList<const Expr> left = parseList(false);
    if (at(TokenKind::Arrow)) {
      if (left.size() > 1) errorExpected(startOf(left[0]), "1 expression");
      SendStmt* send = make<SendStmt>();
      send->channel = left[0];
      send->arrow = token_.offset;
      next();
      send->value = parseRhs();
      clause->comm = send;
    } else if (at(TokenKind::Assign) || at(TokenKind::Define)) {
      if (left.size() > 2) {
        errorExpected(startOf(left[0]), "1 or 2 expressions");
        // At most two targets are kept, the value and the flag of a receive, so the node has a
        // valid shape even after the error.
        left = left.first(2);
      }
      AssignStmt* assign = make<AssignStmt>();
      assign->left = left;
      assign->opPos = token_.offset;
      assign->op = token_.kind;
      next();
      // One expression is read, not a list. That it is a receive is not checked here.
      assign->right = single<Expr>(parseRhs());
      clause->comm = assign;
    } else {
      if (left.size() > 1) errorExpected(startOf(left[0]), "1 expression");
      ExprStmt* receive = make<ExprStmt>();
      receive->expr = left[0];
      clause->comm = receive;
    }
  } else {
    expect(TokenKind::Default);
  }
  clause->colon = expect(TokenKind::Colon);
  clause->body = parseStatementList();
  return clause;
}

// ForStmt     = "for" [ Condition | ForClause | RangeClause ] Block .
// ForClause   = [ InitStmt ] ";" [ Condition ] ";" [ PostStmt ] .
// RangeClause = [ ExpressionList "=" | IdentifierList ":=" ] "range" Expression .
const Stmt* Parser::parseForStmt() {
  Offset pos = expect(TokenKind::For);
  // Holds the variables of the header. The body opens its own scope in parseBlockStmt, so a loop
  // adds two levels.
  Scope scope(*this, pos);

  const Stmt* init = nullptr;
  const Stmt* condition = nullptr;
  const Stmt* post = nullptr;
  // Starts out with isRange false and no statement, so `for {` passes through below with its three
  // parts null.
  SimpleStmt header;
  if (!at(TokenKind::LeftBrace)) {
    int savedLevel = expressionLevel_;
    expressionLevel_ = -1;
    if (!at(TokenKind::Semicolon)) {
      if (at(TokenKind::Range)) {
        // for range x
        header.isRange = true;
        header.rangePos = token_.offset;
        next();
        header.rangeOperand = parseRhs();
      } else {
        header = parseSimpleStmt(SimpleStmtMode::RangeOk);
        // Provisional: it is the condition in `for x {` but moves to init once a semicolon
        // follows. For a range clause it is null.
        condition = header.stmt;
      }
    }
    // In `for i := 0; i < n; i++ {` the first statement becomes init, then condition and post are
    // read. Each part may be absent, so the token that would end it is checked first.
    if (!header.isRange && at(TokenKind::Semicolon)) {
      next();
      init = condition;
      condition = nullptr;
      if (!at(TokenKind::Semicolon)) condition = parseSimpleStmt(SimpleStmtMode::Basic).stmt;
      expectSemicolon();
      if (!at(TokenKind::LeftBrace)) post = parseSimpleStmt(SimpleStmtMode::Basic).stmt;
    }
    // Restored before the body, where composite literals must be recognised again.
    expressionLevel_ = savedLevel;
  }

  const BlockStmt* body = parseBlockStmt();
  expectSemicolon();

  if (header.isRange) {
    NodeList<const Expr> left = header.rangeLeft;
    // Checked only after the body has been consumed, so parsing resumes behind the loop. For `for
    // a, b, c := range x` the error is placed at `c`, and the BadStmt replaces the loop as a
    // whole.
    if (left.size() > 2) {
      errorExpected(startOf(left.back()), "at most 2 expressions");
      return makeBadStmt(pos, safeEnd(body));
    }
    RangeStmt* stmt = make<RangeStmt>();
    stmt->forPos = pos;
    stmt->key = left.size() > 0 ? left[0] : nullptr;
    stmt->value = left.size() > 1 ? left[1] : nullptr;
    stmt->opPos = header.opPos;
    stmt->op = header.op;
    stmt->rangePos = header.rangePos;
    stmt->operand = header.rangeOperand;
    stmt->body = body;
    return stmt;
  }
  ForStmt* stmt = make<ForStmt>();
  stmt->forPos = pos;
  stmt->init = init;
  // The condition was parsed as a statement and must be a plain expression: `for x = 1 {` is
  // reported as an assignment. init and post stay statements.
  stmt->condition = makeExpr(condition, "boolean or range expression");
  stmt->post = post;
  stmt->body = body;
  return stmt;
}

}  // namespace declsift::syntax::parsing
