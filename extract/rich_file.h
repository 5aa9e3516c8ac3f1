#pragma once

// The rich description of one Go file: what a code indexer needs of each
// declaration. Texts are UTF-8 byte strings; an empty text or list, a false
// flag and an absent part are left out of the document.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace declsift::extract {

// A place in the file: the physical line from 1 (line directives are not
// applied), the column in bytes from 1 and the byte offset from 0.
struct RichPos {
  std::int64_t line = 0;
  std::int64_t column = 0;
  std::int64_t offset = 0;
};

// From `begin` to just after the last byte.
struct RichSpan {
  RichPos begin;
  RichPos end;
};

struct RichImport {
  std::string path;  // unquoted
  std::string name;  // only when given: an alias, "_" or "."
  RichPos pos;       // the ImportSpec's first token
};

struct RichTypeParam {
  std::string name;
  std::string constraint;
};

// A parameter or a result; `name` is empty when unnamed.
struct RichParam {
  std::string name;
  std::string type;
};

struct RichReceiver {
  std::string name;  // empty when the receiver is unnamed
  std::string type;  // as written, `*List[T]`
  std::string base;  // without `*`, parentheses or brackets, `List`
  bool pointer = false;
  std::vector<std::string> typeParams;  // the names in its brackets
};

struct RichField {
  std::string name;  // for an embedded field, its type name alone
  std::string type;
  std::string tag;  // unquoted
  bool embedded = false;
  bool exported = false;
  std::string doc;
  std::string lineComment;
  RichPos pos;  // the name's, or for an embedded field the type's
};

struct RichMethod {
  std::string name;
  std::string signature;  // `func(n int) ([]byte, error)`
  std::string doc;
  std::string lineComment;
  RichPos pos;
};

// A ConstSpec's or VarSpec's place in a parenthesised declaration.
struct RichGroup {
  std::int64_t index = 0;
  std::int64_t size = 0;
  bool hasIota = false;  // constants only; iota equals index
};

struct RichDecl {
  std::string name;
  std::string kind;  // func, method, type, const or var
  bool exported = false;
  std::string signature;
  RichPos pos;
  RichSpan span;
  std::optional<RichSpan> declSpan;  // types, constants and variables
  std::optional<RichSpan> bodySpan;  // functions with a body
  std::string doc;
  std::string groupDoc;
  std::string lineComment;
  std::string deprecated;
  std::vector<std::string> directives;
  std::vector<RichTypeParam> typeParams;
  std::optional<RichReceiver> receiver;
  std::vector<RichParam> params;
  std::vector<RichParam> results;
  bool alias = false;
  std::string form;  // a type's: struct, interface, func, map, ... or name
  std::string type;
  bool typeImplied = false;
  std::string value;
  std::vector<RichField> fields;
  std::vector<RichMethod> methods;
  std::vector<std::string> embeds;
  std::optional<RichGroup> group;
};

struct RichFile {
  std::string packageName;
  std::string packageDoc;
  bool generated = false;
  std::string build;  // the //go:build expression in its normal form
  std::vector<RichImport> imports;
  std::vector<std::string> generate;
  std::vector<RichDecl> decls;
};

}  // namespace declsift::extract
