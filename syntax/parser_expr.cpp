// Identifiers and expressions.

#include "syntax/parser_state.h"

namespace declsift::syntax::parsing {
namespace {

constexpr TokenSet kUnaryOperators = {
    TokenKind::Add, TokenKind::Sub,   TokenKind::Not,   TokenKind::Xor,
    TokenKind::And, TokenKind::Tilde, TokenKind::Arrow, TokenKind::Mul,
};

// Tokens after an operand that parsePrimaryExpr continues it with.
constexpr TokenSet kPrimaryContinuations = {
    TokenKind::Period,
    TokenKind::LeftBracket,
    TokenKind::LeftParen,
    TokenKind::LeftBrace,
};

constexpr bool isBasicLiteral(TokenKind kind) {
  return static_cast<unsigned>(kind) - static_cast<unsigned>(TokenKind::Int) <=
         static_cast<unsigned>(TokenKind::String) - static_cast<unsigned>(TokenKind::Int);
}

const Expr* unparen(const Expr* x) {
  while (auto paren = as<ParenExpr>(x)) x = paren->inner;
  return x;
}

}  // namespace

// A missing identifier is reported and stands in as "_".
const Identifier* Parser::missingIdentifier() {
  Offset pos = token_.offset;
  expect(TokenKind::Identifier);
  return makeIdentifier(pos, "_");
}

// IdentifierList = identifier { "," identifier } .
NodeList<const Identifier> Parser::parseIdentifierList() {
  std::size_t mark = identScratch_.size();
  const Identifier* first = parseIdentifier();
  identScratch_.push_back(first);
  while (at(TokenKind::Comma)) {
    next();
    const Identifier* name = parseIdentifier();
    identScratch_.push_back(name);
  }
  return finish(identScratch_, mark);
}

// The commonest operand by far is a name or a basic literal, which more
// than half of the time nothing continues: read here, it takes none of the
// calls of parseUnaryExpr, parsePrimaryExpr and parseOperand, which would
// build the same node. The nesting levels that those would enter are counted too:
// the quick path is taken only where neither of their two levels could
// reach the limit, and a primary expression that goes on is handed to
// parsePrimaryExpr inside the level of parseUnaryExpr. Bodies::Built
// always takes the plain path, so the tests that compare the two modes
// compare this one with it. Inline in its two callers.
[[gnu::always_inline]] inline const Expr* Parser::parseOperandQuickly() {
  if (!quickOperands_ || nestingLevel_ >= kMaxNestingLevel - 1) return parseUnaryExpr();
  const Expr* x;
  if (at(TokenKind::Identifier)) {
    x = makeIdentifier(token_.offset, token_.text);
  } else if (isBasicLiteral(token_.kind)) {
    BasicLiteral* literal = make<BasicLiteral>();
    literal->pos = token_.offset;
    literal->literalKind = token_.kind;
    literal->text = token_.text;
    x = literal;
  } else {
    return parseUnaryExpr();
  }
  next();
  if (!kPrimaryContinuations.contains(token_.kind)) return x;
  ++nestingLevel_;
  x = parsePrimaryExpr(x);
  --nestingLevel_;
  return x;
}

// Expression = UnaryExpr | Expression binary_op Expression .
// Most expressions are a single operand. When no operator follows it, and
// the one level of nesting that the loop of parseBinaryExpr would enter
// cannot reach the limit, the loop would return the operand at once: the
// quick path skips it.
const Expr* Parser::parseExpression() {
  const Expr* x = parseOperandQuickly();
  if (quickOperands_ && nestingLevel_ < kMaxNestingLevel && precedence(token_.kind) == 0 &&
      !(inRhs_ && at(TokenKind::Assign))) {
    return x;
  }
  return parseBinaryExpr(x, 1);
}

const Expr* Parser::parseRhs() {
  bool saved = inRhs_;
  inRhs_ = true;
  const Expr* x = parseExpression();
  inRhs_ = saved;
  return x;
}

// ExpressionList = Expression { "," Expression } .
// Inline in parseList, its one caller: most lists hold one expression.
[[gnu::always_inline]] inline NodeList<const Expr> Parser::parseExpressionList() {
  const Expr* first = parseExpression();
  if (!at(TokenKind::Comma)) return single(first);
  std::size_t mark = exprScratch_.size();
  exprScratch_.push_back(first);
  while (at(TokenKind::Comma)) {
    next();
    const Expr* x = parseExpression();
    exprScratch_.push_back(x);
  }
  return finish(exprScratch_, mark);
}

NodeList<const Expr> Parser::parseList(bool inRhs) {
  bool saved = inRhs_;
  inRhs_ = inRhs;
  NodeList<const Expr> list = parseExpressionList();
  inRhs_ = saved;
  return list;
}

// binary_op = "||" | "&&" | rel_op | add_op | mul_op .
// Operators of precedence `minPrecedence` and above bind here; `left` is a
// left operand that the caller has parsed already. Precedence climbing in
// one loop: an operator whose right operand is still being read waits on
// operatorScratch_ with the precedence and the nesting levels of the loop
// it interrupted, and binds that operand once an operator of lower
// precedence ends it. Each turn of the loop counts one level of nesting, as
// a call per operator would; the loop itself takes no stack, so only the
// operands' calls check its floor.
const Expr* Parser::parseBinaryExpr(const Expr* left, int minPrecedence) {
  const Expr* x = left;
  std::size_t pendingCount = 0;
  int raised = 0;
  for (;;) {
    if (++nestingLevel_ > kMaxNestingLevel) [[unlikely]] nestedTooDeep();
    ++raised;
    TokenKind op = token_.kind;
    if (inRhs_ && op == TokenKind::Assign) op = TokenKind::Equal;
    int opPrecedence = precedence(op);
    if (opPrecedence < minPrecedence) {
      nestingLevel_ -= raised;
      if (pendingCount == 0) return x;
      --pendingCount;
      PendingOperator pending = operatorScratch_.back();
      operatorScratch_.pop_back();
      pending.binary->right = x;
      x = pending.binary;
      minPrecedence = pending.minPrecedence;
      raised = pending.raised;
      continue;
    }
    BinaryExpr* binary = make<BinaryExpr>();
    binary->left = x;
    binary->op = op;
    binary->opPos = expect(op);
    operatorScratch_.push_back({binary, minPrecedence, raised});
    ++pendingCount;
    minPrecedence = opPrecedence + 1;
    raised = 0;
    x = parseOperandQuickly();
  }
}

// UnaryExpr = PrimaryExpr | unary_op UnaryExpr .
// Nearly every operand is a primary expression: the operators are parsed
// apart, so that this common step stays small enough to need few registers.
const Expr* Parser::parseUnaryExpr() {
  Nesting nesting(*this);
  if (!kUnaryOperators.contains(token_.kind)) [[likely]] return parsePrimaryExpr(nullptr);
  return parseUnaryOperation();
}

// unary_op  = "+" | "-" | "!" | "^" | "*" | "&" | "<-" .
// `~` is taken here too, for the type terms of constraints.
const Expr* Parser::parseUnaryOperation() {
  switch (token_.kind) {
    case TokenKind::Add:
    case TokenKind::Sub:
    case TokenKind::Not:
    case TokenKind::Xor:
    case TokenKind::And:
    case TokenKind::Tilde: {
      UnaryExpr* unary = make<UnaryExpr>();
      unary->opPos = token_.offset;
      unary->op = token_.kind;
      next();
      unary->operand = parseUnaryExpr();
      return unary;
    }
    case TokenKind::Arrow: {
      Offset arrow = token_.offset;
      next();
      const Expr* x = parseUnaryExpr();
      if (auto chan = as<ChanType>(x)) {
        // `<-` before a channel type belongs to that type, and the
        // directions shift along the chain: <-chan chan<- T is
        // <-chan (<-chan T)... as far as the chain consists of channels.
        auto type = const_cast<ChanType*>(chan);
        ChanDirection direction = ChanDirection::Send;
        while (type != nullptr && direction == ChanDirection::Send) {
          if (type->direction == ChanDirection::Receive) errorExpected(type->arrow, "'chan'");
          Offset inner = type->arrow;
          type->begin = arrow;
          type->arrow = arrow;
          arrow = inner;
          direction = type->direction;
          type->direction = ChanDirection::Receive;
          type = const_cast<ChanType*>(as<ChanType>(type->value));
        }
        if (direction == ChanDirection::Send) errorExpected(arrow, "channel type");
        return x;
      }
      UnaryExpr* receive = make<UnaryExpr>();
      receive->opPos = arrow;
      receive->op = TokenKind::Arrow;
      receive->operand = x;
      return receive;
    }
    default: {  // `*`, the one operator left
      StarExpr* star = make<StarExpr>();
      star->star = token_.offset;
      next();
      star->operand = parseUnaryExpr();
      return star;
    }
  }
}

// PrimaryExpr = Operand | Conversion | MethodExpr | PrimaryExpr Selector |
//               PrimaryExpr Index | PrimaryExpr Slice | PrimaryExpr TypeAssertion |
//               PrimaryExpr Arguments .
// Each step of a chain counts as one level of nesting until the chain ends.
const Expr* Parser::parsePrimaryExpr(const Expr* operand) {
  const Expr* x = operand != nullptr ? operand : parseOperand();
  int raised = 0;
  for (;;) {
    enterNesting();
    ++raised;
    switch (token_.kind) {
      case TokenKind::Period:
        next();
        if (at(TokenKind::Identifier)) {
          SelectorExpr* selector = make<SelectorExpr>();
          selector->operand = x;
          selector->selector = parseIdentifier();
          x = selector;
        } else if (at(TokenKind::LeftParen)) {
          x = parseTypeAssertion(x);
        } else {
          Offset pos = token_.offset;
          errorExpected(pos, "selector or type assertion");
          if (!at(TokenKind::RightBrace)) next();
          SelectorExpr* selector = make<SelectorExpr>();
          selector->operand = x;
          selector->selector = makeIdentifier(pos, "_");
          x = selector;
        }
        break;
      case TokenKind::LeftBracket:
        x = parseIndexOrSliceOrInstance(x);
        break;
      case TokenKind::LeftParen:
        x = parseCallOrConversion(x);
        break;
      case TokenKind::LeftBrace: {
        // Whether `{` opens a composite literal or a block: after a type
        // name it is a literal except in a statement header.
        const Expr* type = unparen(x);
        switch (type->kind) {
          case NodeKind::BadExpr:
          case NodeKind::Identifier:
          case NodeKind::SelectorExpr:
          case NodeKind::IndexExpr:
            if (expressionLevel_ < 0) {
              nestingLevel_ -= raised;
              return x;
            }
            break;
          case NodeKind::ArrayType:
          case NodeKind::StructType:
          case NodeKind::MapType:
            break;
          default:
            nestingLevel_ -= raised;
            return x;
        }
        if (type != x) error(startOf(type), "cannot parenthesize type in composite literal");
        x = parseLiteralValue(x);
        break;
      }
      default:
        nestingLevel_ -= raised;
        return x;
    }
  }
}

// Operand     = Literal | OperandName [ TypeArgs ] | "(" Expression ")" .
// Literal     = BasicLit | CompositeLit | FunctionLit .
// OperandName = identifier | QualifiedIdent .
const Expr* Parser::parseOperand() {
  switch (token_.kind) {
    case TokenKind::Identifier:
      return parseIdentifier();
    case TokenKind::Int:
    case TokenKind::Float:
    case TokenKind::Imaginary:
    case TokenKind::Char:
    case TokenKind::String: {
      BasicLiteral* literal = make<BasicLiteral>();
      literal->pos = token_.offset;
      literal->literalKind = token_.kind;
      literal->text = token_.text;
      next();
      return literal;
    }
    case TokenKind::LeftParen: {
      ParenExpr* paren = make<ParenExpr>();
      paren->leftParen = token_.offset;
      next();
      ++expressionLevel_;
      paren->inner = parseRhs();  // may be a type, as in (*T)(x)
      --expressionLevel_;
      paren->rightParen = expect(TokenKind::RightParen);
      return paren;
    }
    case TokenKind::Func:
      return parseFunctionTypeOrLit();
    default:
      break;
  }
  // A type, for a composite literal or a conversion.
  if (const Expr* type = tryType()) return type;
  Offset pos = token_.offset;
  errorExpected(pos, "operand");
  advance(kStatementStart);
  return makeBadExpr(pos, token_.offset);
}

// FunctionLit = "func" Signature FunctionBody .
const Expr* Parser::parseFunctionTypeOrLit() {
  Scope scope(*this, token_.offset);
  const FuncType* type = parseFunctionType();
  if (!at(TokenKind::LeftBrace)) return type;
  ++expressionLevel_;
  FuncLiteral* literal = make<FuncLiteral>();
  literal->type = type;
  literal->body = parseBody();
  --expressionLevel_;
  return literal;
}

// TypeAssertion = "." "(" Type ")" .
// Also x.(type) of a type switch, with no type.
const Expr* Parser::parseTypeAssertion(const Expr* operand) {
  TypeAssertExpr* assertion = make<TypeAssertExpr>();
  assertion->operand = operand;
  assertion->leftParen = expect(TokenKind::LeftParen);
  if (at(TokenKind::Type)) {
    next();
  } else {
    assertion->type = parseType();
  }
  assertion->rightParen = expect(TokenKind::RightParen);
  return assertion;
}

// Index    = "[" Expression [ "," ] "]" .
// Slice    = "[" [ Expression ] ":" [ Expression ] "]" |
//            "[" [ Expression ] ":" Expression ":" Expression "]" .
// TypeArgs = "[" TypeList [ "," ] "]" .
const Expr* Parser::parseIndexOrSliceOrInstance(const Expr* operand) {
  Offset leftBracket = expect(TokenKind::LeftBracket);
  if (at(TokenKind::RightBracket)) {
    // x[] is parsed as an index with a missing operand.
    errorExpected(token_.offset, "operand");
    Offset rightBracket = token_.offset;
    next();
    return makeIndexExpr(operand, leftBracket,
                         single<Expr>(makeBadExpr(rightBracket, rightBracket)), rightBracket);
  }
  ++expressionLevel_;
  const Expr* index[3] = {nullptr, nullptr, nullptr};
  Offset colons[2] = {kNoPosition, kNoPosition};
  int colonCount = 0;
  std::size_t mark = exprScratch_.size();
  if (!at(TokenKind::Colon)) index[0] = parseRhs();
  if (at(TokenKind::Colon)) {
    while (at(TokenKind::Colon) && colonCount < 2) {
      colons[colonCount++] = token_.offset;
      next();
      if (!at(TokenKind::Colon) && !at(TokenKind::RightBracket) && !at(TokenKind::EndOfFile)) {
        index[colonCount] = parseRhs();
      }
    }
  } else if (at(TokenKind::Comma)) {
    // A generic instantiation with several type arguments.
    exprScratch_.push_back(index[0]);
    while (at(TokenKind::Comma)) {
      next();
      if (!at(TokenKind::RightBracket) && !at(TokenKind::EndOfFile)) {
        const Expr* argument = parseType();
        exprScratch_.push_back(argument);
      }
    }
  }
  --expressionLevel_;
  NodeList<const Expr> arguments = finish(exprScratch_, mark);
  Offset rightBracket = expect(TokenKind::RightBracket);

  if (colonCount > 0) {
    SliceExpr* slice = make<SliceExpr>();
    slice->operand = operand;
    slice->leftBracket = leftBracket;
    slice->rightBracket = rightBracket;
    if (colonCount == 2) {
      slice->threeIndex = true;
      if (index[1] == nullptr) {
        error(colons[0], "middle index required in 3-index slice");
        index[1] = makeBadExpr(colons[0] + 1, colons[1]);
      }
      if (index[2] == nullptr) {
        error(colons[1], "final index required in 3-index slice");
        index[2] = makeBadExpr(colons[1] + 1, rightBracket);
      }
    }
    slice->low = index[0];
    slice->high = index[1];
    slice->max = index[2];
    return slice;
  }
  if (arguments.empty()) arguments = single<Expr>(index[0]);
  return makeIndexExpr(operand, leftBracket, arguments, rightBracket);
}

// Arguments = "(" [ ( ExpressionList | Type [ "," ExpressionList ] ) [ "..." ] [ "," ] ] ")" .
const CallExpr* Parser::parseCallOrConversion(const Expr* function) {
  CallExpr* call = make<CallExpr>();
  call->function = function;
  call->leftParen = expect(TokenKind::LeftParen);
  call->ellipsis = kNoPosition;
  ++expressionLevel_;
  std::size_t mark = exprScratch_.size();
  while (!at(TokenKind::RightParen) && !at(TokenKind::EndOfFile) && call->ellipsis == kNoPosition) {
    const Expr* argument = parseRhs();  // a type for builtins such as make
    exprScratch_.push_back(argument);
    if (at(TokenKind::Ellipsis)) {
      call->ellipsis = token_.offset;
      next();
    }
    if (!atComma("argument list", TokenKind::RightParen)) break;
    next();
  }
  --expressionLevel_;
  call->arguments = finish(exprScratch_, mark);
  call->rightParen = expectClosing(TokenKind::RightParen, "argument list");
  return call;
}

// LiteralValue = "{" [ ElementList [ "," ] ] "}" .
const Expr* Parser::parseLiteralValue(const Expr* type) {
  Nesting nesting(*this);
  CompositeLiteral* literal = make<CompositeLiteral>();
  literal->type = type;
  literal->leftBrace = expect(TokenKind::LeftBrace);
  ++expressionLevel_;
  if (options_.bodies == Bodies::Built) {
    literal->elements = parseElementList();
  } else {
    checkElementList();
  }
  --expressionLevel_;
  literal->rightBrace = expectClosing(TokenKind::RightBrace, "composite literal");
  return literal;
}

// ElementList = KeyedElement { "," KeyedElement } .
NodeList<const Expr> Parser::parseElementList() {
  std::size_t mark = exprScratch_.size();
  while (!at(TokenKind::RightBrace) && !at(TokenKind::EndOfFile)) {
    const Expr* element = parseElement();
    exprScratch_.push_back(element);
    if (!atComma("composite literal", TokenKind::RightBrace)) break;
    next();
  }
  return finish(exprScratch_, mark);
}

// ElementList = KeyedElement { "," KeyedElement } .
// Parsed only for its errors, as checkStatementList parses a body: no
// declaration walk reads a literal's elements, only its type and braces, so
// each element's nodes are given back once it is parsed, and a table of any
// length costs the memory of its largest element.
void Parser::checkElementList() {
  Arena::Mark mark = arena_.mark();
  while (!at(TokenKind::RightBrace) && !at(TokenKind::EndOfFile)) {
    arena_.rewind(mark);
    parseElement();
    if (!atComma("composite literal", TokenKind::RightBrace)) break;
    next();
  }
  arena_.rewind(mark);
}

// KeyedElement = [ Key ":" ] Element .
const Expr* Parser::parseElement() {
  const Expr* x = parseValue();
  if (!at(TokenKind::Colon)) return x;
  KeyValueExpr* pair = make<KeyValueExpr>();
  pair->key = x;
  pair->colon = token_.offset;
  next();
  pair->value = parseValue();
  return pair;
}

// Key     = FieldName | Expression | LiteralValue .
// Element = Expression | LiteralValue .
const Expr* Parser::parseValue() {
  if (at(TokenKind::LeftBrace)) return parseLiteralValue(nullptr);
  return parseExpression();
}

}  // namespace declsift::syntax::parsing
