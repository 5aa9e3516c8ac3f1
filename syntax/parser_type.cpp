// Types, parameter lists and interface elements.

#include "syntax/parser_state.h"

namespace declsift::syntax::parsing {

// Type = TypeName [ TypeArgs ] | TypeLit | "(" Type ")" .
const Expr* Parser::parseType() { return parseTypeOr("type"); }

// A type, or an error naming `expected` and a placeholder that spans what
// recovery skipped.
const Expr* Parser::parseTypeOr(std::string_view expected) {
  const Expr* type = tryType();
  if (type != nullptr) return type;
  Offset pos = token_.offset;
  errorExpected(pos, expected);
  advance(kExpressionEnd);
  return makeBadExpr(pos, token_.offset);
}

// TypeLit = ArrayType | StructType | PointerType | FunctionType | InterfaceType |
//           SliceType | MapType | ChannelType .
// The type at the current token, or nullptr when none starts there.
const Expr* Parser::tryType() {
  Nesting nesting(*this);
  switch (token_.kind) {
    case TokenKind::Identifier:
      return parseQualifiedType(nullptr);
    case TokenKind::LeftBracket: {
      Offset leftBracket = expect(TokenKind::LeftBracket);
      return parseArrayType(leftBracket, nullptr);
    }
    case TokenKind::Struct:
      return parseStructType();
    case TokenKind::Mul:
      return parsePointerType();
    case TokenKind::Func: {
      Scope scope(*this, token_.offset);
      return parseFunctionType();
    }
    case TokenKind::Interface:
      return parseInterfaceType();
    case TokenKind::Map:
      return parseMapType();
    case TokenKind::Chan:
    case TokenKind::Arrow:
      return parseChannelType();
    case TokenKind::LeftParen: {
      ParenExpr* paren = make<ParenExpr>();
      paren->leftParen = token_.offset;
      next();
      paren->inner = parseType();
      paren->rightParen = expect(TokenKind::RightParen);
      return paren;
    }
    default:
      return nullptr;
  }
}

// TypeName = identifier | QualifiedIdent .
// QualifiedIdent = PackageName "." identifier .
const Expr* Parser::parseTypeName(const Identifier* first) {
  const Identifier* name = first != nullptr ? first : parseIdentifier();
  if (!at(TokenKind::Period)) return name;
  next();
  SelectorExpr* selector = make<SelectorExpr>();
  selector->operand = name;
  selector->selector = parseIdentifier();
  return selector;
}

// TypeName [ TypeArgs ]
const Expr* Parser::parseQualifiedType(const Identifier* first) {
  const Expr* type = parseTypeName(first);
  if (at(TokenKind::LeftBracket)) type = parseTypeArguments(type);
  return type;
}

// TypeArgs = "[" TypeList [ "," ] "]" .
// TypeList = Type { "," Type } .
const Expr* Parser::parseTypeArguments(const Expr* type) {
  Offset opening = expect(TokenKind::LeftBracket);
  ++expressionLevel_;
  std::size_t mark = exprScratch_.size();
  while (!at(TokenKind::RightBracket) && !at(TokenKind::EndOfFile)) {
    const Expr* argument = parseType();
    exprScratch_.push_back(argument);
    if (!atComma("type argument list", TokenKind::RightBracket)) break;
    next();
  }
  --expressionLevel_;
  NodeList<const Expr> arguments = finish(exprScratch_, mark);
  Offset closing = expectClosing(TokenKind::RightBracket, "type argument list");
  if (arguments.empty()) {
    errorExpected(closing, "type argument list");
    arguments = single<Expr>(makeBadExpr(opening + 1, closing));
  }
  return makeIndexExpr(type, opening, arguments, closing);
}

// ArrayType   = "[" ArrayLength "]" ElementType .
// SliceType   = "[" "]" ElementType .
// ArrayLength = Expression .
// The `[` is consumed; `length` is the length when the caller parsed it.
// `[...]T` is accepted anywhere and left to the type checker.
const ArrayType* Parser::parseArrayType(Offset leftBracket, const Expr* length) {
  if (length == nullptr) {
    ++expressionLevel_;
    if (at(TokenKind::Ellipsis)) {
      Ellipsis* ellipsis = make<Ellipsis>();
      ellipsis->pos = token_.offset;
      length = ellipsis;
      next();
    } else if (!at(TokenKind::RightBracket)) {
      length = parseRhs();
    }
    --expressionLevel_;
  }
  if (at(TokenKind::Comma)) {
    // A trailing comma belongs in type parameter lists only.
    error(token_.offset, "unexpected comma; expecting ]");
    next();
  }
  expect(TokenKind::RightBracket);
  ArrayType* array = make<ArrayType>();
  array->leftBracket = leftBracket;
  array->length = length;
  array->element = parseType();
  return array;
}

// StructType = "struct" "{" { FieldDecl ";" } "}" .
const StructType* Parser::parseStructType() {
  StructType* type = make<StructType>();
  type->structPos = expect(TokenKind::Struct);
  Scope scope(*this, type->structPos);
  Offset leftBrace = expect(TokenKind::LeftBrace);
  std::size_t mark = fieldScratch_.size();
  // A field cannot start with `(`, but (T) is parsed for a better message.
  while (at(TokenKind::Identifier) || at(TokenKind::Mul) || at(TokenKind::LeftParen)) {
    const Field* field = parseFieldDecl();
    fieldScratch_.push_back(field);
  }
  NodeList<const Field> fields = finish(fieldScratch_, mark);
  Offset rightBrace = expect(TokenKind::RightBrace);
  type->fields = makeFieldList(leftBrace, fields, rightBrace);
  return type;
}

// FieldDecl     = ( IdentifierList Type | EmbeddedField ) [ Tag ] .
// EmbeddedField = [ "*" ] TypeName [ TypeArgs ] .
// Tag           = string_lit .
const Field* Parser::parseFieldDecl() {
  NodeList<const Identifier> names;
  const Expr* type = nullptr;
  switch (token_.kind) {
    case TokenKind::Identifier: {
      const Identifier* name = parseIdentifier();
      if (at(TokenKind::Period) || at(TokenKind::String) || at(TokenKind::Semicolon) ||
          at(TokenKind::RightBrace)) {
        type = at(TokenKind::Period) ? parseQualifiedType(name) : name;
        break;
      }
      std::size_t mark = identScratch_.size();
      identScratch_.push_back(name);
      while (at(TokenKind::Comma)) {
        next();
        const Identifier* more = parseIdentifier();
        identScratch_.push_back(more);
      }
      names = finish(identScratch_, mark);
      // With one name, `[` may open the type arguments of an embedded
      // generic type or an array or slice field type.
      if (names.size() == 1 && at(TokenKind::LeftBracket)) {
        type = parseArrayFieldOrTypeInstance(name);
        if (name == nullptr) names = {};
      } else {
        type = parseType();
      }
      break;
    }
    case TokenKind::Mul: {
      StarExpr* star = make<StarExpr>();
      star->star = token_.offset;
      next();
      if (at(TokenKind::LeftParen)) {
        error(token_.offset, "cannot parenthesize embedded type");
        next();
        star->operand = parseQualifiedType(nullptr);
        if (at(TokenKind::RightParen)) next();
      } else {
        star->operand = parseQualifiedType(nullptr);
      }
      type = star;
      break;
    }
    case TokenKind::LeftParen:
      error(token_.offset, "cannot parenthesize embedded type");
      next();
      if (at(TokenKind::Mul)) {
        StarExpr* star = make<StarExpr>();
        star->star = token_.offset;
        next();
        star->operand = parseQualifiedType(nullptr);
        type = star;
      } else {
        type = parseQualifiedType(nullptr);
      }
      if (at(TokenKind::RightParen)) next();
      break;
    default: {
      Offset pos = token_.offset;
      errorExpected(pos, "field name or embedded type");
      advance(kExpressionEnd);
      type = makeBadExpr(pos, token_.offset);
      break;
    }
  }
  BasicLiteral* tag = nullptr;
  if (at(TokenKind::String)) {
    tag = make<BasicLiteral>();
    tag->pos = token_.offset;
    tag->literalKind = TokenKind::String;
    tag->text = token_.text;
    next();
  }
  expectSemicolon();
  return makeField(names, type, tag);
}

// After a field or parameter name, `[` starts either an array or slice
// type (`a [N]T`, `a []T`) or the type arguments of an embedded or unnamed
// generic type (`T[A, B]`). In the second case `name` is cleared, since it
// was the type's name.
const Expr* Parser::parseArrayFieldOrTypeInstance(const Identifier*& name) {
  Offset leftBracket = expect(TokenKind::LeftBracket);
  Offset trailingComma = kNoPosition;
  std::size_t mark = exprScratch_.size();
  if (!at(TokenKind::RightBracket)) {
    ++expressionLevel_;
    const Expr* first = parseRhs();
    exprScratch_.push_back(first);
    while (at(TokenKind::Comma)) {
      Offset comma = token_.offset;
      next();
      if (at(TokenKind::RightBracket)) {
        trailingComma = comma;
        break;
      }
      const Expr* argument = parseRhs();
      exprScratch_.push_back(argument);
    }
    --expressionLevel_;
  }
  NodeList<const Expr> arguments = finish(exprScratch_, mark);
  Offset rightBracket = expect(TokenKind::RightBracket);
  if (arguments.empty()) {
    ArrayType* slice = make<ArrayType>();
    slice->leftBracket = leftBracket;
    slice->element = parseType();
    return slice;
  }
  if (arguments.size() == 1) {
    const Expr* element = tryType();
    if (element != nullptr) {
      if (trailingComma != kNoPosition) error(trailingComma, "unexpected comma; expecting ]");
      ArrayType* array = make<ArrayType>();
      array->leftBracket = leftBracket;
      array->length = arguments[0];
      array->element = element;
      return array;
    }
  }
  const Expr* instance = makeIndexExpr(name, leftBracket, arguments, rightBracket);
  name = nullptr;
  return instance;
}

// PointerType = "*" BaseType .
const StarExpr* Parser::parsePointerType() {
  StarExpr* star = make<StarExpr>();
  star->star = expect(TokenKind::Mul);
  star->operand = parseType();
  return star;
}

// "..." Type, the type of a variadic parameter.
const Ellipsis* Parser::parseDotsType() {
  Ellipsis* ellipsis = make<Ellipsis>();
  ellipsis->pos = expect(TokenKind::Ellipsis);
  ellipsis->element = parseType();
  return ellipsis;
}

// FunctionType = "func" Signature .
// Signature    = Parameters [ Result ] .
const FuncType* Parser::parseFunctionType() {
  FuncType* type = make<FuncType>();
  type->funcPos = expect(TokenKind::Func);
  // Type parameters are parsed for the sake of recovery and reported.
  if (at(TokenKind::LeftBracket)) {
    if (const FieldList* typeParams = parseTypeParams()) {
      error(typeParams->opening, "function type must have no type parameters");
    }
  }
  type->params = parseParameters(ParamListKind::Params);
  type->results = parseResult();
  return type;
}

// TypeParameters = "[" TypeParamList [ "," ] "]" .
// An empty list is reported and dropped.
const FieldList* Parser::parseTypeParams() {
  Offset opening = expect(TokenKind::LeftBracket);
  NodeList<const Field> list = parseParameterList(nullptr, nullptr, ParamListKind::TypeParams);
  Offset closing = expect(TokenKind::RightBracket);
  if (list.empty()) {
    error(closing, "empty type parameter list");
    return nullptr;
  }
  return makeFieldList(opening, list, closing);
}

// Parameters = "(" [ ParameterList [ "," ] ] ")" .
const FieldList* Parser::parseParameters(ParamListKind kind) {
  Offset opening = expect(TokenKind::LeftParen);
  NodeList<const Field> fields;
  if (!at(TokenKind::RightParen)) fields = parseParameterList(nullptr, nullptr, kind);
  Offset closing = expect(TokenKind::RightParen);
  return makeFieldList(opening, fields, closing);
}

// The rest of the type parameters of a type declaration, whose first name
// (and maybe the start of its constraint) the caller has parsed already.
const FieldList* Parser::finishTypeParams(const Identifier* firstName, const Expr* firstType,
                                          Offset leftBracket) {
  NodeList<const Field> list = parseParameterList(firstName, firstType, ParamListKind::TypeParams);
  Offset closing = expect(TokenKind::RightBracket);
  return makeFieldList(leftBracket, list, closing);
}

// ParameterList  = ParameterDecl { "," ParameterDecl } .
// ParameterDecl  = [ IdentifierList ] [ "..." ] Type .
// TypeParamList  = TypeParamDecl { "," TypeParamDecl } .
// TypeParamDecl  = IdentifierList TypeConstraint .
// Entries are parsed one by one as a name, a type or both; afterwards
// either every entry is a type (no entry had both), or the names take the
// type that follows them. A list closed by `]` holds type parameters.
NodeList<const Field> Parser::parseParameterList(const Identifier* firstName, const Expr* firstType,
                                                 ParamListKind kind) {
  bool typeParams = kind == ParamListKind::TypeParams;
  TokenKind closing = typeParams ? TokenKind::RightBracket : TokenKind::RightParen;
  Offset firstPos = token_.offset;
  if (firstName != nullptr) {
    firstPos = firstName->pos;
  } else if (firstType != nullptr) {
    firstPos = startOf(firstType);
  }

  std::size_t mark = paramScratch_.size();
  std::size_t named = 0;  // entries with a name and a type
  std::size_t typed = 0;  // entries with a type
  while (firstName != nullptr || (!at(closing) && !at(TokenKind::EndOfFile))) {
    ParamEntry entry;
    if (firstType != nullptr) {
      entry = {firstName, typeParams ? parseTypeElem(firstType) : firstType};
    } else {
      entry = parseParameterDecl(firstName, typeParams);
    }
    firstName = nullptr;
    firstType = nullptr;
    if (entry.name != nullptr || entry.type != nullptr) {
      paramScratch_.push_back(entry);
      if (entry.name != nullptr && entry.type != nullptr) ++named;
      if (entry.type != nullptr) ++typed;
    }
    if (!atComma("parameter list", closing)) break;
    next();
  }

  std::span<ParamEntry> entries(paramScratch_.data() + mark, paramScratch_.size() - mark);
  if (entries.empty()) {
    paramScratch_.resize(mark);
    return {};
  }

  if (named == 0) {
    // Only types: a lone name is a type name.
    for (ParamEntry& entry : entries) {
      if (entry.name != nullptr) {
        entry.type = entry.name;
        entry.name = nullptr;
      }
    }
    if (typeParams) {
      if (typed == 0) {
        error(token_.offset, "missing type constraint");
      } else {
        error(firstPos, entries.size() == 1 ? "missing type parameter name or invalid array length"
                                            : "missing type parameter name");
      }
    }
  } else if (named != entries.size()) {
    // Some entries are named: each name takes the type that follows it.
    // Entries left without a type or a name are errors.
    Offset errorPos = kNoPosition;
    const Expr* type = nullptr;
    for (std::size_t i = entries.size(); i-- > 0;) {
      ParamEntry& entry = entries[i];
      if (entry.type != nullptr) {
        type = entry.type;
        if (entry.name == nullptr) {
          errorPos = startOf(type);
          entry.name = makeIdentifier(errorPos, "_");
        }
      } else if (type != nullptr) {
        entry.type = type;
      } else {
        errorPos = entry.name->pos;
        entry.type = makeBadExpr(errorPos, token_.offset);
      }
    }
    if (errorPos != kNoPosition) {
      if (named == typed) {
        error(token_.offset, typeParams ? "missing type constraint" : "missing parameter type");
      } else if (typeParams) {
        error(errorPos, entries.size() == 1 ? "missing type parameter name or invalid array length"
                                            : "missing type parameter name");
      } else {
        error(errorPos, "missing parameter name");
      }
    }
  }

  checkEllipses(entries, kind);

  // One field per type; consecutive names of one type share a field.
  std::size_t fieldMark = fieldScratch_.size();
  if (named == 0) {
    for (const ParamEntry& entry : entries) {
      fieldScratch_.push_back(makeField({}, entry.type, nullptr));
    }
  } else {
    std::size_t i = 0;
    while (i < entries.size()) {
      std::size_t nameMark = identScratch_.size();
      const Expr* type = entries[i].type;
      for (; i < entries.size() && entries[i].type == type; ++i) {
        identScratch_.push_back(entries[i].name);
      }
      NodeList<const Identifier> names = finish(identScratch_, nameMark);
      fieldScratch_.push_back(makeField(names, type, nullptr));
    }
  }
  paramScratch_.resize(mark);
  return finish(fieldScratch_, fieldMark);
}

// `...T` may only be the type of the last parameter; the first misplaced
// one is reported.
void Parser::checkEllipses(std::span<const ParamEntry> entries, ParamListKind kind) {
  if (kind == ParamListKind::Receiver) return;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    auto ellipsis = as<Ellipsis>(entries[i].type);
    if (ellipsis == nullptr) continue;
    if (kind != ParamListKind::Params) {
      error(ellipsis->pos, "invalid use of ...");
      return;
    }
    if (i + 1 < entries.size()) {
      error(ellipsis->pos, "can only use ... with final parameter");
      return;
    }
  }
}

// One entry of a parameter list: a name, a type, or both. `name` is a
// first name that the caller has parsed already.
ParamEntry Parser::parseParameterDecl(const Identifier* name, bool typeSetsOk) {
  if (name == nullptr && typeSetsOk && at(TokenKind::Tilde)) {
    return {nullptr, parseTypeElem(nullptr)};
  }
  ParamEntry entry;
  if (name != nullptr || at(TokenKind::Identifier)) {
    entry.name = name != nullptr ? name : parseIdentifier();
    switch (token_.kind) {
      case TokenKind::Identifier:
      case TokenKind::Mul:
      case TokenKind::Arrow:
      case TokenKind::Func:
      case TokenKind::Chan:
      case TokenKind::Map:
      case TokenKind::Struct:
      case TokenKind::Interface:
      case TokenKind::LeftParen:
        entry.type = parseType();
        break;
      case TokenKind::LeftBracket:
        entry.type = parseArrayFieldOrTypeInstance(entry.name);
        break;
      case TokenKind::Ellipsis:
        entry.type = parseDotsType();
        return entry;
      case TokenKind::Period:
        entry.type = parseQualifiedType(entry.name);
        entry.name = nullptr;
        break;
      case TokenKind::Tilde:
        if (typeSetsOk) {
          entry.type = parseTypeElem(nullptr);
          return entry;
        }
        break;
      case TokenKind::Or:
        if (typeSetsOk) {
          entry.type = parseTypeElem(entry.name);
          entry.name = nullptr;
          return entry;
        }
        break;
      default:
        break;
    }
  } else {
    switch (token_.kind) {
      case TokenKind::Mul:
      case TokenKind::Arrow:
      case TokenKind::Func:
      case TokenKind::LeftBracket:
      case TokenKind::Chan:
      case TokenKind::Map:
      case TokenKind::Struct:
      case TokenKind::Interface:
      case TokenKind::LeftParen:
        entry.type = parseType();
        break;
      case TokenKind::Ellipsis:
        entry.type = parseDotsType();
        return entry;
      default:
        errorExpected(token_.offset, "')'");
        advance(kExpressionEnd);
        break;
    }
  }
  if (typeSetsOk && at(TokenKind::Or) && entry.type != nullptr) {
    entry.type = parseTypeElem(entry.type);
  }
  return entry;
}

// Result = Parameters | Type .
const FieldList* Parser::parseResult() {
  if (at(TokenKind::LeftParen)) return parseParameters(ParamListKind::Results);
  const Expr* type = tryType();
  if (type == nullptr) return nullptr;
  return makeFieldList(kNoPosition, single<Field>(makeField({}, type, nullptr)), kNoPosition);
}

// InterfaceType  = "interface" "{" { InterfaceElem ";" } "}" .
// InterfaceElem  = MethodElem | TypeElem .
const InterfaceType* Parser::parseInterfaceType() {
  InterfaceType* type = make<InterfaceType>();
  type->interfacePos = expect(TokenKind::Interface);
  Scope scope(*this, type->interfacePos);
  Offset leftBrace = expect(TokenKind::LeftBrace);
  std::size_t mark = fieldScratch_.size();
  for (;;) {
    const Field* element = nullptr;
    if (at(TokenKind::Identifier)) {
      element = parseMethodElem();
    } else if (at(TokenKind::Tilde)) {
      element = makeField({}, parseTypeElem(nullptr), nullptr);
    } else if (const Expr* first = tryType()) {
      element = makeField({}, parseTypeElem(first), nullptr);
    } else {
      break;
    }
    expectSemicolon();
    fieldScratch_.push_back(element);
  }
  NodeList<const Field> elements = finish(fieldScratch_, mark);
  Offset rightBrace = expect(TokenKind::RightBrace);
  type->methods = makeFieldList(leftBrace, elements, rightBrace);
  return type;
}

// MethodElem = MethodName Signature .
// Also an element that starts with a (qualified, maybe generic) type name.
// A method with type parameters is parsed for the sake of recovery and
// reported.
const Field* Parser::parseMethodElem() {
  const Expr* x = parseTypeName(nullptr);
  auto name = as<Identifier>(x);
  if (name == nullptr) {
    if (at(TokenKind::LeftBracket)) x = parseTypeArguments(x);
    return makeField({}, parseTypeElem(x), nullptr);
  }
  if (at(TokenKind::LeftBracket)) {
    Offset leftBracket = token_.offset;
    next();
    ++expressionLevel_;
    const Expr* first = parseExpression();
    --expressionLevel_;
    auto firstName = as<Identifier>(first);
    if (firstName != nullptr && !at(TokenKind::Comma) && !at(TokenKind::RightBracket)) {
      FuncType* type = make<FuncType>();
      type->funcPos = kNoPosition;
      NodeList<const Field> list =
          parseParameterList(firstName, nullptr, ParamListKind::TypeParams);
      Offset closing = expect(TokenKind::RightBracket);
      type->typeParams = makeFieldList(leftBracket, list, closing);
      error(leftBracket, "interface method must have no type parameters");
      type->params = parseParameters(ParamListKind::Params);
      type->results = parseResult();
      return makeField(single<Identifier>(name), type, nullptr);
    }
    std::size_t mark = exprScratch_.size();
    exprScratch_.push_back(first);
    if (atComma("type argument list", TokenKind::RightBracket)) {
      ++expressionLevel_;
      next();
      while (!at(TokenKind::RightBracket) && !at(TokenKind::EndOfFile)) {
        const Expr* argument = parseType();
        exprScratch_.push_back(argument);
        if (!atComma("type argument list", TokenKind::RightBracket)) break;
        next();
      }
      --expressionLevel_;
    }
    NodeList<const Expr> arguments = finish(exprScratch_, mark);
    Offset closing = expectClosing(TokenKind::RightBracket, "type argument list");
    const Expr* instance = makeIndexExpr(name, leftBracket, arguments, closing);
    return makeField({}, parseTypeElem(instance), nullptr);
  }
  if (at(TokenKind::LeftParen)) {
    Scope scope(*this, token_.offset);
    FuncType* type = make<FuncType>();
    type->funcPos = kNoPosition;
    type->params = parseParameters(ParamListKind::Params);
    type->results = parseResult();
    return makeField(single<Identifier>(name), type, nullptr);
  }
  return makeField({}, parseTypeElem(name), nullptr);
}

// TypeElem = TypeTerm { "|" TypeTerm } .
// `first` is a first term that the caller has parsed already.
const Expr* Parser::parseTypeElem(const Expr* first) {
  const Expr* x = first != nullptr ? first : parseTypeTerm();
  while (at(TokenKind::Or)) {
    BinaryExpr* union_ = make<BinaryExpr>();
    union_->opPos = token_.offset;
    union_->op = TokenKind::Or;
    next();
    union_->left = x;
    union_->right = parseTypeTerm();
    x = union_;
  }
  return x;
}

// TypeTerm = Type | UnderlyingType .
// UnderlyingType = "~" Type .
const Expr* Parser::parseTypeTerm() {
  if (at(TokenKind::Tilde)) {
    UnaryExpr* tilde = make<UnaryExpr>();
    tilde->opPos = token_.offset;
    tilde->op = TokenKind::Tilde;
    next();
    tilde->operand = parseType();
    return tilde;
  }
  return parseTypeOr("~ term or type");
}

// MapType = "map" "[" KeyType "]" ElementType .
const MapType* Parser::parseMapType() {
  MapType* map = make<MapType>();
  map->mapPos = expect(TokenKind::Map);
  expect(TokenKind::LeftBracket);
  map->key = parseType();
  expect(TokenKind::RightBracket);
  map->value = parseType();
  return map;
}

// ChannelType = ( "chan" | "chan" "<-" | "<-" "chan" ) ElementType .
const ChanType* Parser::parseChannelType() {
  ChanType* chan = make<ChanType>();
  chan->begin = token_.offset;
  chan->arrow = kNoPosition;
  chan->direction = ChanDirection::Both;
  if (at(TokenKind::Chan)) {
    next();
    if (at(TokenKind::Arrow)) {
      chan->arrow = token_.offset;
      next();
      chan->direction = ChanDirection::Send;
    }
  } else {
    chan->arrow = expect(TokenKind::Arrow);
    expect(TokenKind::Chan);
    chan->direction = ChanDirection::Receive;
  }
  chan->value = parseType();
  return chan;
}

}  // namespace declsift::syntax::parsing
