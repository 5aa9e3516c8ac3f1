#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "syntax/token.h"

namespace declsift::syntax {

using source::kNoPosition;

// Every node starts with its kind; the concrete struct is chosen by it.
// Nodes live in an Arena and hold only trivially destructible members:
// names and literal texts are views into the source bytes.
enum class NodeKind : std::uint8_t {
  // expressions
  BadExpr,
  Identifier,
  Ellipsis,
  BasicLiteral,
  FuncLiteral,
  CompositeLiteral,
  ParenExpr,
  SelectorExpr,
  IndexExpr,
  SliceExpr,
  TypeAssertExpr,
  CallExpr,
  StarExpr,
  UnaryExpr,
  BinaryExpr,
  KeyValueExpr,
  // types
  ArrayType,
  StructType,
  FuncType,
  InterfaceType,
  MapType,
  ChanType,
  // statements
  BadStmt,
  DeclStmt,
  EmptyStmt,
  LabeledStmt,
  ExprStmt,
  SendStmt,
  IncDecStmt,
  AssignStmt,
  GoStmt,
  DeferStmt,
  ReturnStmt,
  BranchStmt,
  BlockStmt,
  IfStmt,
  CaseClause,
  SwitchStmt,
  TypeSwitchStmt,
  CommClause,
  SelectStmt,
  ForStmt,
  RangeStmt,
  // specifications
  ImportSpec,
  ValueSpec,
  TypeSpec,
  // declarations
  BadDecl,
  GenDecl,
  FuncDecl,
};

struct Node {
  NodeKind kind;
};

template <typename T>
using NodeList = std::span<T* const>;

struct Expr : Node {};
struct Stmt : Node {};
struct DeclSpec : Node {};
struct Decl : Node {};

// The node as T when its kind is T's, else nullptr.
template <typename T>
const T* as(const Node* node) {
  return node != nullptr && node->kind == T::kKind ? static_cast<const T*>(node) : nullptr;
}

// ---- expressions ----

struct BadExpr : Expr {
  static constexpr NodeKind kKind = NodeKind::BadExpr;
  Offset from, to;
};

struct Identifier : Expr {
  static constexpr NodeKind kKind = NodeKind::Identifier;
  Offset pos;
  std::string_view name;
};

// `...T` in a parameter list, or `...` as an array length.
struct Ellipsis : Expr {
  static constexpr NodeKind kKind = NodeKind::Ellipsis;
  Offset pos;
  const Expr* element;  // may be null
};

struct BasicLiteral : Expr {
  static constexpr NodeKind kKind = NodeKind::BasicLiteral;
  Offset pos;
  TokenKind literalKind;  // Int, Float, Imaginary, Char or String
  std::string_view text;  // as in the source, carriage returns included
};

struct FuncType;
struct BlockStmt;

struct FuncLiteral : Expr {
  static constexpr NodeKind kKind = NodeKind::FuncLiteral;
  const FuncType* type;
  const BlockStmt* body;
};

struct CompositeLiteral : Expr {
  static constexpr NodeKind kKind = NodeKind::CompositeLiteral;
  const Expr* type;  // may be null
  Offset leftBrace;
  NodeList<const Expr> elements;
  Offset rightBrace;
  bool incomplete;
};

struct ParenExpr : Expr {
  static constexpr NodeKind kKind = NodeKind::ParenExpr;
  Offset leftParen;
  const Expr* inner;
  Offset rightParen;
};

struct SelectorExpr : Expr {
  static constexpr NodeKind kKind = NodeKind::SelectorExpr;
  const Expr* operand;
  const Identifier* selector;
};

// x[i], and generic instantiations x[T1, T2, ...].
struct IndexExpr : Expr {
  static constexpr NodeKind kKind = NodeKind::IndexExpr;
  const Expr* operand;
  Offset leftBracket;
  NodeList<const Expr> indices;
  Offset rightBracket;
};

struct SliceExpr : Expr {
  static constexpr NodeKind kKind = NodeKind::SliceExpr;
  const Expr* operand;
  Offset leftBracket;
  const Expr* low;   // may be null
  const Expr* high;  // may be null
  const Expr* max;   // may be null
  bool threeIndex;
  Offset rightBracket;
};

struct TypeAssertExpr : Expr {
  static constexpr NodeKind kKind = NodeKind::TypeAssertExpr;
  const Expr* operand;
  Offset leftParen;
  const Expr* type;  // null for x.(type)
  Offset rightParen;
};

struct CallExpr : Expr {
  static constexpr NodeKind kKind = NodeKind::CallExpr;
  const Expr* function;
  Offset leftParen;
  NodeList<const Expr> arguments;
  Offset ellipsis;  // kNoPosition unless the call ends in `...`
  Offset rightParen;
};

// *x as an expression or a pointer type.
struct StarExpr : Expr {
  static constexpr NodeKind kKind = NodeKind::StarExpr;
  Offset star;
  const Expr* operand;
};

struct UnaryExpr : Expr {
  static constexpr NodeKind kKind = NodeKind::UnaryExpr;
  Offset opPos;
  TokenKind op;
  const Expr* operand;
};

struct BinaryExpr : Expr {
  static constexpr NodeKind kKind = NodeKind::BinaryExpr;
  const Expr* left;
  Offset opPos;
  TokenKind op;
  const Expr* right;
};

struct KeyValueExpr : Expr {
  static constexpr NodeKind kKind = NodeKind::KeyValueExpr;
  const Expr* key;
  Offset colon;
  const Expr* value;
};

// ---- types ----

struct Field {
  NodeList<const Identifier> names;  // empty for an embedded field or unnamed parameter
  const Expr* type;                  // may be null after an error
  const BasicLiteral* tag;           // may be null
};

struct FieldList {
  Offset opening;  // ( [ { or kNoPosition
  std::span<const Field* const> fields;
  Offset closing;  // ) ] } or kNoPosition
};

struct ArrayType : Expr {
  static constexpr NodeKind kKind = NodeKind::ArrayType;
  Offset leftBracket;
  const Expr* length;  // null for a slice type; an Ellipsis for [...]T
  const Expr* element;
};

struct StructType : Expr {
  static constexpr NodeKind kKind = NodeKind::StructType;
  Offset structPos;
  const FieldList* fields;  // braces included
};

struct FuncType : Expr {
  static constexpr NodeKind kKind = NodeKind::FuncType;
  Offset funcPos;                 // kNoPosition in method elements of interfaces
  const FieldList* typeParams;    // may be null
  const FieldList* params;
  const FieldList* results;       // may be null; unparenthesised results have no positions
};

// Interface elements: a method has one name and a FuncType; an embedded
// element (type name, union, ~term) has no names.
struct InterfaceType : Expr {
  static constexpr NodeKind kKind = NodeKind::InterfaceType;
  Offset interfacePos;
  const FieldList* methods;  // braces included
};

struct MapType : Expr {
  static constexpr NodeKind kKind = NodeKind::MapType;
  Offset mapPos;
  const Expr* key;
  const Expr* value;
};

enum class ChanDirection : std::uint8_t { Both, Send, Receive };

struct ChanType : Expr {
  static constexpr NodeKind kKind = NodeKind::ChanType;
  Offset begin;  // `chan` or `<-`
  Offset arrow;  // kNoPosition for a bidirectional channel
  ChanDirection direction;
  const Expr* value;
};

// ---- statements ----

struct BadStmt : Stmt {
  static constexpr NodeKind kKind = NodeKind::BadStmt;
  Offset from, to;
};

struct DeclStmt : Stmt {
  static constexpr NodeKind kKind = NodeKind::DeclStmt;
  const Decl* decl;
};

struct EmptyStmt : Stmt {
  static constexpr NodeKind kKind = NodeKind::EmptyStmt;
  Offset semicolon;
  bool implicit;
};

struct LabeledStmt : Stmt {
  static constexpr NodeKind kKind = NodeKind::LabeledStmt;
  const Identifier* label;
  Offset colon;
  const Stmt* statement;
};

struct ExprStmt : Stmt {
  static constexpr NodeKind kKind = NodeKind::ExprStmt;
  const Expr* expr;
};

struct SendStmt : Stmt {
  static constexpr NodeKind kKind = NodeKind::SendStmt;
  const Expr* channel;
  Offset arrow;
  const Expr* value;
};

struct IncDecStmt : Stmt {
  static constexpr NodeKind kKind = NodeKind::IncDecStmt;
  const Expr* operand;
  Offset opPos;
  TokenKind op;
};

struct AssignStmt : Stmt {
  static constexpr NodeKind kKind = NodeKind::AssignStmt;
  NodeList<const Expr> left;
  Offset opPos;
  TokenKind op;
  NodeList<const Expr> right;
};

struct GoStmt : Stmt {
  static constexpr NodeKind kKind = NodeKind::GoStmt;
  Offset goPos;
  const Expr* call;
};

struct DeferStmt : Stmt {
  static constexpr NodeKind kKind = NodeKind::DeferStmt;
  Offset deferPos;
  const Expr* call;
};

struct ReturnStmt : Stmt {
  static constexpr NodeKind kKind = NodeKind::ReturnStmt;
  Offset returnPos;
  NodeList<const Expr> results;
};

struct BranchStmt : Stmt {
  static constexpr NodeKind kKind = NodeKind::BranchStmt;
  Offset pos;
  TokenKind keyword;
  const Identifier* label;  // may be null
};

struct BlockStmt : Stmt {
  static constexpr NodeKind kKind = NodeKind::BlockStmt;
  Offset leftBrace;
  NodeList<const Stmt> statements;
  Offset rightBrace;  // kNoPosition when missing
};

struct IfStmt : Stmt {
  static constexpr NodeKind kKind = NodeKind::IfStmt;
  Offset ifPos;
  const Stmt* init;  // may be null
  const Expr* condition;
  const BlockStmt* body;
  const Stmt* elseBranch;  // may be null
};

struct CaseClause : Stmt {
  static constexpr NodeKind kKind = NodeKind::CaseClause;
  Offset casePos;
  NodeList<const Expr> values;  // empty for default
  Offset colon;
  NodeList<const Stmt> body;
};

struct SwitchStmt : Stmt {
  static constexpr NodeKind kKind = NodeKind::SwitchStmt;
  Offset switchPos;
  const Stmt* init;
  const Expr* tag;
  const BlockStmt* body;
};

struct TypeSwitchStmt : Stmt {
  static constexpr NodeKind kKind = NodeKind::TypeSwitchStmt;
  Offset switchPos;
  const Stmt* init;
  const Stmt* assign;  // x := y.(type) or y.(type)
  const BlockStmt* body;
};

struct CommClause : Stmt {
  static constexpr NodeKind kKind = NodeKind::CommClause;
  Offset casePos;
  const Stmt* comm;  // null for default
  Offset colon;
  NodeList<const Stmt> body;
};

struct SelectStmt : Stmt {
  static constexpr NodeKind kKind = NodeKind::SelectStmt;
  Offset selectPos;
  const BlockStmt* body;
};

struct ForStmt : Stmt {
  static constexpr NodeKind kKind = NodeKind::ForStmt;
  Offset forPos;
  const Stmt* init;
  const Expr* condition;
  const Stmt* post;
  const BlockStmt* body;
};

struct RangeStmt : Stmt {
  static constexpr NodeKind kKind = NodeKind::RangeStmt;
  Offset forPos;
  const Expr* key;    // may be null
  const Expr* value;  // may be null
  Offset opPos;       // kNoPosition when there is no key
  TokenKind op;       // Assign, Define, or Illegal without a key
  Offset rangePos;
  const Expr* operand;
  const BlockStmt* body;
};

// ---- specifications ----

struct ImportSpec : DeclSpec {
  static constexpr NodeKind kKind = NodeKind::ImportSpec;
  const Identifier* name;  // may be null; `.` and `_` are identifiers here
  const BasicLiteral* path;
};

struct ValueSpec : DeclSpec {
  static constexpr NodeKind kKind = NodeKind::ValueSpec;
  NodeList<const Identifier> names;
  const Expr* type;  // may be null
  NodeList<const Expr> values;
};

struct TypeSpec : DeclSpec {
  static constexpr NodeKind kKind = NodeKind::TypeSpec;
  const Identifier* name;
  const FieldList* typeParams;  // may be null
  Offset assign;                // kNoPosition unless an alias
  const Expr* type;             // may be null after an error
};

// ---- declarations ----

struct BadDecl : Decl {
  static constexpr NodeKind kKind = NodeKind::BadDecl;
  Offset from, to;
};

struct GenDecl : Decl {
  static constexpr NodeKind kKind = NodeKind::GenDecl;
  Offset keywordPos;
  TokenKind keyword;  // Import, Const, Type or Var
  Offset leftParen;   // kNoPosition when not parenthesised
  NodeList<const DeclSpec> specs;
  Offset rightParen;
};

struct FuncDecl : Decl {
  static constexpr NodeKind kKind = NodeKind::FuncDecl;
  const FieldList* receiver;  // null for a function
  const Identifier* name;
  const FuncType* type;       // funcPos is the `func` keyword
  const BlockStmt* body;      // null without a body
};

// ---- comments ----

// One comment: `end` is `start` plus the length of its text with carriage
// returns removed, so it can lie before `sourceEnd`, the offset just after
// its last byte in the file.
struct Comment {
  Offset start;
  Offset end;
  Offset sourceEnd;
};

// A run of comments, as indexes into the file's comment list. A trailing
// group starts on the line where the token before it starts.
struct CommentGroup {
  std::uint32_t first;
  std::uint32_t count;
  bool trailing = false;
};

// The end of a node: the offset just after its last byte.
Offset endOf(const Node* node);
Offset endOf(const FieldList* list);

// The offset of the first byte of `node`, found without recursion.
Offset startOf(const Node* node);

}  // namespace declsift::syntax
