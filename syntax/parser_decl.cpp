// Source file, declarations and specifications.

#include "syntax/parser_state.h"

namespace declsift::syntax::parsing {
namespace {

// Whether `x` can only be a type element (a type literal, a ~term or a union
// with one), and not just as well an ordinary expression.
bool isTypeElem(const Expr* x) {
  while (x != nullptr) {
    switch (x->kind) {
      case NodeKind::ArrayType:
      case NodeKind::StructType:
      case NodeKind::FuncType:
      case NodeKind::InterfaceType:
      case NodeKind::MapType:
      case NodeKind::ChanType:
        return true;
      case NodeKind::BinaryExpr: {
        auto binary = static_cast<const BinaryExpr*>(x);
        if (isTypeElem(binary->left)) return true;
        x = binary->right;
        break;
      }
      case NodeKind::UnaryExpr:
        return static_cast<const UnaryExpr*>(x)->op == TokenKind::Tilde;
      case NodeKind::ParenExpr:
        x = static_cast<const ParenExpr*>(x)->inner;
        break;
      default:
        return false;
    }
  }
  return false;
}

}  // namespace

// SourceFile = PackageClause ";" { ImportDecl ";" } { TopLevelDecl ";" } .
void Parser::parseSourceFile() {
  Arena::Mark start = arena_.mark();
  next();
  // A file that already fails at its first token is not worth parsing.
  if (!errors_.empty()) return;

  // PackageClause = "package" PackageName .
  file_.packagePos = expect(TokenKind::Package);
  const Identifier* name = parseIdentifier();
  file_.packageName = name->name;
  expectSemicolon();
  arena_.rewind(start);
  if (!errors_.empty()) return;

  while (at(TokenKind::Import)) {
    Arena::Mark mark = arena_.mark();
    deliver(parseGenDecl(TokenKind::Import), mark);
  }
  // Imports after other declarations are parsed all the same, with a
  // complaint at the first of each run.
  TokenKind previous = TokenKind::Import;
  while (!at(TokenKind::EndOfFile)) {
    if (at(TokenKind::Import) && previous != TokenKind::Import) {
      error(token_.offset, "imports must appear before other declarations");
    }
    previous = token_.kind;
    Arena::Mark mark = arena_.mark();
    deliver(parseDeclaration(kDeclarationStart), mark);
  }

  if (scopeLimitPos_ != kNoPosition && !stopped_) {
    errors_.addAlways(scopeLimitPos_, "exceeded max scope depth during object resolution");
  }
}

void Parser::deliver(const Decl* decl, Arena::Mark mark) {
  sink_.declaration(*decl);
  arena_.rewind(mark);
}

// TopLevelDecl = Declaration | FunctionDecl | MethodDecl .
// Declaration  = ConstDecl | TypeDecl | VarDecl .
const Decl* Parser::parseDeclaration(const TokenSet& sync) {
  switch (token_.kind) {
    case TokenKind::Import:
    case TokenKind::Const:
    case TokenKind::Var:
    case TokenKind::Type:
      return parseGenDecl(token_.kind);
    case TokenKind::Func:
      return parseFunctionDecl();
    default: {
      Offset pos = token_.offset;
      errorExpected(pos, "declaration");
      advance(sync);
      BadDecl* bad = make<BadDecl>();
      bad->from = pos;
      bad->to = token_.offset;
      return bad;
    }
  }
}

// ImportDecl = "import" ( ImportSpec | "(" { ImportSpec ";" } ")" ) .
// ConstDecl  = "const" ( ConstSpec | "(" { ConstSpec ";" } ")" ) .
// TypeDecl   = "type" ( TypeSpec | "(" { TypeSpec ";" } ")" ) .
// VarDecl    = "var" ( VarSpec | "(" { VarSpec ";" } ")" ) .
const GenDecl* Parser::parseGenDecl(TokenKind keyword) {
  GenDecl* decl = make<GenDecl>();
  decl->keyword = keyword;
  decl->keywordPos = expect(keyword);
  decl->leftParen = kNoPosition;
  decl->rightParen = kNoPosition;
  std::size_t mark = declSpecScratch_.size();
  if (at(TokenKind::LeftParen)) {
    decl->leftParen = token_.offset;
    next();
    while (!at(TokenKind::RightParen) && !at(TokenKind::EndOfFile)) {
      const DeclSpec* declSpec = parseDeclSpec(keyword);
      declSpecScratch_.push_back(declSpec);
    }
    decl->rightParen = expect(TokenKind::RightParen);
    expectSemicolon();
  } else {
    const DeclSpec* declSpec = parseDeclSpec(keyword);
    declSpecScratch_.push_back(declSpec);
  }
  decl->specs = finish(declSpecScratch_, mark);
  return decl;
}

const DeclSpec* Parser::parseDeclSpec(TokenKind keyword) {
  switch (keyword) {
    case TokenKind::Import:
      return parseImportSpec();
    case TokenKind::Type:
      return parseTypeSpec();
    default:
      return parseValueSpec(keyword);
  }
}

// ImportSpec = [ "." | PackageName ] ImportPath .
// ImportPath = string_lit .
const ImportSpec* Parser::parseImportSpec() {
  ImportSpec* declSpec = make<ImportSpec>();
  if (at(TokenKind::Identifier)) {
    declSpec->name = parseIdentifier();
  } else if (at(TokenKind::Period)) {
    declSpec->name = makeIdentifier(token_.offset, ".");
    next();
  }
  BasicLiteral* path = make<BasicLiteral>();
  path->pos = token_.offset;
  path->literalKind = TokenKind::String;
  if (at(TokenKind::String)) {
    path->text = token_.text;
    next();
  } else if (isLiteral(token_.kind)) {
    error(token_.offset, "import path must be a string");
    next();
  } else {
    error(token_.offset, "missing import path");
    advance(kExpressionEnd);
  }
  declSpec->path = path;
  expectSemicolon();
  return declSpec;
}

// ConstSpec = IdentifierList [ [ Type ] "=" ExpressionList ] .
// VarSpec   = IdentifierList ( Type [ "=" ExpressionList ] | "=" ExpressionList ) .
// A constant may lack its type and values anywhere in a group; whether that
// is allowed is left to the type checker.
const ValueSpec* Parser::parseValueSpec(TokenKind keyword) {
  ValueSpec* declSpec = make<ValueSpec>();
  declSpec->names = parseIdentifierList();
  if (keyword == TokenKind::Const) {
    if (!at(TokenKind::EndOfFile) && !at(TokenKind::Semicolon) && !at(TokenKind::RightParen)) {
      declSpec->type = tryType();
      if (at(TokenKind::Assign)) {
        next();
        declSpec->values = parseList(true);
      }
    }
  } else {
    if (!at(TokenKind::Assign)) declSpec->type = parseType();
    if (at(TokenKind::Assign)) {
      next();
      declSpec->values = parseList(true);
    }
  }
  expectSemicolon();
  return declSpec;
}

// TypeSpec      = AliasDecl | TypeDef .
// AliasDecl     = identifier [ TypeParameters ] "=" Type .
// TypeDef       = identifier [ TypeParameters ] Type .
const TypeSpec* Parser::parseTypeSpec() {
  TypeSpec* declSpec = make<TypeSpec>();
  declSpec->name = parseIdentifier();
  declSpec->assign = kNoPosition;
  if (!at(TokenKind::LeftBracket)) {
    if (at(TokenKind::Assign)) {
      declSpec->assign = token_.offset;
      next();
    }
    declSpec->type = parseType();
    expectSemicolon();
    return declSpec;
  }

  // `type T[` opens either a type parameter list or an array length.
  Offset leftBracket = token_.offset;
  next();
  if (!at(TokenKind::Identifier)) {
    declSpec->type = parseArrayType(leftBracket, nullptr);
    expectSemicolon();
    return declSpec;
  }
  // A name followed by `[` can only start a constraint such as []E: an
  // index expression is never a constant array length.
  const Expr* x = parseIdentifier();
  if (!at(TokenKind::LeftBracket)) {
    ++expressionLevel_;
    const Expr* operand = parsePrimaryExpr(x);
    x = parseBinaryExpr(operand, 1);
    --expressionLevel_;
  }

  // A comma after `P C` rules out an array length; a lone name before `]`
  // is taken for one.
  NameSplit parts = splitNameAndConstraint(x, at(TokenKind::Comma));
  if (parts.name != nullptr && (parts.constraint != nullptr || !at(TokenKind::RightBracket))) {
    Scope scope(*this, declSpec->name->pos);
    declSpec->typeParams = finishTypeParams(parts.name, parts.constraint, leftBracket);
    if (at(TokenKind::Assign)) {
      declSpec->assign = token_.offset;
      next();
    }
    declSpec->type = parseType();
  } else {
    declSpec->type = parseArrayType(leftBracket, x);
  }
  expectSemicolon();
  return declSpec;
}

// Splits `x`, parsed as an expression after `type T[`, into a type
// parameter name and the start of its constraint, when `x` can be read as
// "name constraint": `P *C`, `P *C | D`, `P (C)`. The split is made only
// when the constraint part can only be a type, or when `force` is set. A
// lone name gives the name and no constraint; no split gives no name.
NameSplit Parser::splitNameAndConstraint(const Expr* x, bool force) {
  if (auto name = as<Identifier>(x)) return {name, nullptr};
  if (auto binary = as<BinaryExpr>(x)) {
    if (binary->op == TokenKind::Mul) {
      auto name = as<Identifier>(binary->left);
      if (name != nullptr && (force || isTypeElem(binary->right))) {
        StarExpr* star = make<StarExpr>();
        star->star = binary->opPos;
        star->operand = binary->right;
        return {name, star};
      }
    } else if (binary->op == TokenKind::Or) {
      NameSplit left = splitNameAndConstraint(binary->left, force || isTypeElem(binary->right));
      if (left.name != nullptr && left.constraint != nullptr) {
        BinaryExpr* union_ = make<BinaryExpr>();
        *union_ = *binary;
        union_->left = left.constraint;
        return {left.name, union_};
      }
    }
    return {};
  }
  if (auto call = as<CallExpr>(x)) {
    auto name = as<Identifier>(call->function);
    if (name != nullptr && call->arguments.size() == 1 && call->ellipsis == kNoPosition &&
        (force || isTypeElem(call->arguments[0]))) {
      ParenExpr* paren = make<ParenExpr>();
      paren->leftParen = call->leftParen;
      paren->inner = call->arguments[0];
      paren->rightParen = call->rightParen;
      return {name, paren};
    }
  }
  return {};
}

// FunctionDecl = "func" FunctionName [ TypeParameters ] Signature [ FunctionBody ] .
// MethodDecl   = "func" Receiver MethodName Signature [ FunctionBody ] .
// FunctionBody = Block .
const FuncDecl* Parser::parseFunctionDecl() {
  FuncDecl* decl = make<FuncDecl>();
  FuncType* type = make<FuncType>();
  decl->type = type;
  type->funcPos = expect(TokenKind::Func);
  Scope scope(*this, type->funcPos);

  if (at(TokenKind::LeftParen)) decl->receiver = parseParameters(ParamListKind::Receiver);
  decl->name = parseIdentifier();
  if (at(TokenKind::LeftBracket)) {
    type->typeParams = parseTypeParams();
    // Parsed for the sake of recovery: methods cannot have them.
    if (decl->receiver != nullptr && type->typeParams != nullptr) {
      error(type->typeParams->opening, "method must have no type parameters");
      type->typeParams = nullptr;
    }
  }
  type->params = parseParameters(ParamListKind::Params);
  type->results = parseResult();

  switch (token_.kind) {
    case TokenKind::LeftBrace:
      decl->body = parseBody();
      expectSemicolon();
      break;
    case TokenKind::Semicolon:
      next();
      if (at(TokenKind::LeftBrace)) {
        error(token_.offset, "unexpected semicolon or newline before {");
        decl->body = parseBody();
        expectSemicolon();
      }
      break;
    default:
      expectSemicolon();
      break;
  }
  return decl;
}

}  // namespace declsift::syntax::parsing
