/*
 * Turns Go declarations into rich records in two phases. While the parse delivers declarations,
 * declaration() writes every name, type, value and signature as text, keeps positions as bare
 * offsets and notes for each record, field and method the offsets its comments are to be found
 * from. Once the whole file is known, resolve() goes over the records in the order they were made
 * and fills in documentation, lines and columns. finish() and finishDocument() both run resolve()
 * and use up what the walk collected, so one of them is called, once, after the last declaration.
 */
#include "extract/rich_walk.h"

#include <algorithm>
#include <iterator>

#include "extract/file_marks.h"
#include "extract/go_comments.h"
#include "extract/go_unquote.h"
#include "extract/rich_json_blocks.h"
#include "syntax/unicode_classes.h"

namespace declsift::extract {

namespace {

using source::kNoPosition;
using source::Offset;
using namespace syntax;

// A position whose line and column are found at the end.
RichPos at(Offset offset) { return {0, 0, offset}; }

RichSpan spanOf(Offset begin, Offset end) { return {at(begin), at(end)}; }

// Go's export rule: the first character decides, and it must be an upper-case letter in Unicode's
// sense, so `Élan` is exported and `_X` is not. An empty name or one that starts with malformed
// UTF-8 counts as not exported.
bool isExported(std::string_view name) {
  if (name.empty()) return false;
  Decoded first = decodeUtf8(reinterpret_cast<const unsigned char*>(name.data()), name.size());
  return first.valid && isUnicodeUpper(first.codePoint);
}

std::string_view nameOf(const Identifier* identifier) {
  return identifier != nullptr ? identifier->name : std::string_view{};
}

// The form of a TypeSpec's type.
std::string_view formOf(const Expr* type) {
  if (type == nullptr) return {};
  switch (type->kind) {
    case NodeKind::StructType: return "struct";
    case NodeKind::InterfaceType: return "interface";
    case NodeKind::FuncType: return "func";
    case NodeKind::MapType: return "map";
    case NodeKind::ArrayType:
      // Slices and arrays share one node kind; only the length expression tells `[]int` from
      // `[4]int`.
      return static_cast<const ArrayType*>(type)->length == nullptr ? "slice" : "array";
    case NodeKind::ChanType: return "chan";
    case NodeKind::StarExpr: return "pointer";
    // The parentheses are reported as they stand, not looked through: `type T (int)` has the form
    // "paren", not "name".
    case NodeKind::ParenExpr: return "paren";
    case NodeKind::Identifier:
    case NodeKind::SelectorExpr:
    // An instantiated generic such as `List[int]` is an index expression, so it counts as a name
    // like `List` and `pkg.List`.
    case NodeKind::IndexExpr: return "name";
    default: return {};
  }
}

// The type name of an embedded field: without `*`, package, parentheses or
// type arguments.
std::string_view embeddedName(const Expr* type) {
  // Peels one layer per turn until a name is left: `*pkg.List[int]` loses the star, then the type
  // arguments, and the selector yields "List". Any other kind of node ends the loop with an empty
  // name.
  while (type != nullptr) {
    if (const auto* paren = as<ParenExpr>(type)) {
      type = paren->inner;
    } else if (const auto* star = as<StarExpr>(type)) {
      type = star->operand;
    } else if (const auto* index = as<IndexExpr>(type)) {
      type = index->operand;
    } else if (const auto* selector = as<SelectorExpr>(type)) {
      return nameOf(selector->selector);
    } else if (const auto* identifier = as<Identifier>(type)) {
      return identifier->name;
    } else {
      break;
    }
  }
  return {};
}

const Expr* withoutParentheses(const Expr* type) {
  while (const auto* paren = as<ParenExpr>(type)) type = paren->inner;
  return type;
}

// An absent list and an empty one are treated alike, so a function written with `()` as its result
// gets no result part in its signature.
bool hasFields(const FieldList* list) { return list != nullptr && !list->fields.empty(); }

}  // namespace

// Functions and grouped or single general declarations are handled; a declaration of any other
// kind adds nothing.
void RichWalk::declaration(const Decl& decl) {
  if (const auto* function = as<FuncDecl>(&decl)) {
    functionDeclaration(*function);
  } else if (const auto* general = as<GenDecl>(&decl)) {
    generalDeclaration(*general);
  }
}

// Adds an empty record and its anchors together, which keeps declAnchors_ parallel to the records:
// resolve() pairs them by counting alone. The reference stays valid while later records are added,
// because a block is never grown past the capacity it was reserved with.
RichDecl& RichWalk::addDecl(Anchors anchors) {
  declAnchors_.push_back(anchors);
  // A full block is left as it is and a new one opened. With capacities exactly as reserved, 100
  // records take blocks of 32, 64 and 128, the last holding 4.
  if (declBlocks_.empty() || declBlocks_.back().size() == declBlocks_.back().capacity()) {
    const std::size_t records =
        declBlocks_.empty() ? kFirstBlock
                            : std::min(2 * declBlocks_.back().capacity(), kLargestBlock);
    declBlocks_.emplace_back().reserve(records);
  }
  return declBlocks_.back().emplace_back();
}

// Each entry's type is written once, for the signature and for the list.
void RichWalk::params(const FieldList* list, std::string& signature,
                      std::vector<RichParam>& into) {
  if (list == nullptr) return;
  bool first = true;
  // For `a, b int, c string` the signature gets that same text, while the list gets three entries:
  // a and b, each with its own copy of "int", and c with "string".
  for (const Field* field : list->fields) {
    if (field == nullptr) continue;
    if (!first) signature += ", ";
    first = false;
    std::string type = writer_.exprString(field->type);
    for (std::size_t i = 0; i < field->names.size(); ++i) {
      if (i > 0) signature += ", ";
      signature += nameOf(field->names[i]);
    }
    if (!field->names.empty()) signature += ' ';
    signature += type;
    // An unnamed parameter still gets an entry, with an empty name, so the list keeps the number
    // and order of the parameters. The type can be moved here because the signature already has
    // its text.
    if (field->names.empty()) {
      into.push_back({std::string(), std::move(type)});
      continue;
    }
    for (const Identifier* name : field->names) into.push_back({std::string(nameOf(name)), type});
  }
}

void RichWalk::typeParams(const FieldList* list, std::string& signature, RichDecl& decl) {
  if (!hasFields(list)) return;
  std::vector<RichParam> params;
  signature += '[';
  // Goes through a local list because the record keeps type parameters in a list of its own
  // element type. The `this->` is needed, as the local variable hides the method of the same name.
  this->params(list, signature, params);
  signature += ']';
  for (RichParam& param : params) {
    decl.typeParams.push_back({std::move(param.name), std::move(param.type)});
  }
}

// Signature = "(" Params ")" [ " " Result | " (" Results ")" ], as
// ExprStringWriter::appendSignature writes it.
void RichWalk::signature(const FuncType& type, RichDecl& decl) {
  decl.signature += '(';
  params(type.params, decl.signature, decl.params);
  decl.signature += ')';
  const FieldList* results = type.results;
  if (!hasFields(results)) return;
  // Only a lone result without a name goes without parentheses: `(int)` becomes " int", but `(n
  // int)` and `(int, error)` keep theirs.
  const Field* single = results->fields.size() == 1 ? results->fields.front() : nullptr;
  if (single != nullptr && single->names.empty()) {
    decl.signature += ' ';
    params(results, decl.signature, decl.results);
    return;
  }
  decl.signature += " (";
  params(results, decl.signature, decl.results);
  decl.signature += ')';
}

// Takes the receiver apart while also keeping its type whole: `(s *Stack[T])` gives the name "s",
// the type "*Stack[T]", the pointer flag, the type parameter "T" and the base "Stack". Parentheses
// are removed both outside and inside the star, so `(*(Stack))` has the same base as `*Stack`.
RichReceiver RichWalk::receiver(const Field& field) {
  RichReceiver receiver;
  if (!field.names.empty()) receiver.name = nameOf(field.names.front());
  receiver.type = writer_.exprString(field.type);
  const Expr* base = withoutParentheses(field.type);
  if (const auto* star = as<StarExpr>(base)) {
    receiver.pointer = true;
    base = withoutParentheses(star->operand);
  }
  if (const auto* index = as<IndexExpr>(base)) {
    for (const Expr* argument : index->indices) {
      receiver.typeParams.push_back(writer_.exprString(argument));
    }
    base = index->operand;
  }
  receiver.base = writer_.exprString(base);
  return receiver;
}

// FunctionDecl = "func" [ Receiver ] FunctionName [ TypeParameters ] Signature [ FunctionBody ] .
void RichWalk::functionDeclaration(const FuncDecl& function) {
  const Offset funcPos = function.type != nullptr ? function.type->funcPos : kNoPosition;
  // A function is never part of a group, so it has no group doc, and it is given no line end, so
  // no trailing comment is looked up for it either. Its doc stands before the `func` keyword, not
  // before the name.
  RichDecl& decl = addDecl({funcPos, kNoPosition, kNoPosition});
  decl.name = nameOf(function.name);
  decl.exported = isExported(decl.name);
  decl.pos = at(function.name != nullptr ? function.name->pos : kNoPosition);
  decl.span = spanOf(funcPos, endOf(&function));
  // The body span is set only when the closing brace was recorded. Its end is one past that brace,
  // so the span covers both braces; a function declared without a body has no body span.
  if (function.body != nullptr && function.body->rightBrace != kNoPosition) {
    decl.bodySpan = spanOf(function.body->leftBrace, function.body->rightBrace + 1);
  }
  decl.signature = "func ";
  decl.kind = "func";
  // The record describes the first receiver only, while the signature gets the whole list as
  // written.
  if (hasFields(function.receiver) && function.receiver->fields.front() != nullptr) {
    decl.kind = "method";
    decl.receiver = receiver(*function.receiver->fields.front());
    decl.signature += '(';
    writer_.appendFields(decl.signature, function.receiver, ", ");
    decl.signature += ") ";
  }
  decl.signature += decl.name;
  if (function.type != nullptr) {
    typeParams(function.type->typeParams, decl.signature, decl);
    signature(*function.type, decl);
  }
}

void RichWalk::generalDeclaration(const GenDecl& general) {
  // Constants and variables are handled as a whole declaration, since a constant may take its type
  // from an earlier spec and each record states its spec's index in the group. Types and imports
  // need nothing from their neighbours and go one by one.
  if (general.keyword == TokenKind::Const || general.keyword == TokenKind::Var) {
    addValueRecords(general);
    return;
  }
  for (const DeclSpec* declSpec : general.specs) {
    if (const auto* type = as<TypeSpec>(declSpec)) {
      addTypeRecord(general, *type);
    } else if (const auto* import = as<ImportSpec>(declSpec)) {
      addImport(*import);
    }
  }
}

void RichWalk::addImport(const ImportSpec& declared) {
  RichImport import;
  if (declared.path != nullptr) import.path = unquoteStringLiteral(declared.path->text);
  if (declared.name != nullptr) import.name = declared.name->name;
  import.pos = at(startOf(&declared));
  imports_.push_back(std::move(import));
}

// TypeSpec = AliasDecl | TypeDef .
// AliasDecl = identifier [ TypeParameters ] "=" Type .
// TypeDef = identifier [ TypeParameters ] Type .
void RichWalk::addTypeRecord(const GenDecl& general, const TypeSpec& declared) {
  const bool grouped = general.leftParen != kNoPosition;
  const Offset namePos = declared.name != nullptr ? declared.name->pos : kNoPosition;
  // In a group the comment before the name is the type's own doc and the one before the `type`
  // keyword is the group's. Without parentheses the comment before the keyword is the type's own,
  // and there is no group doc.
  RichDecl& decl = addDecl({grouped ? namePos : general.keywordPos,
                            grouped ? general.keywordPos : kNoPosition, endOf(&declared)});
  decl.name = nameOf(declared.name);
  decl.kind = "type";
  decl.exported = isExported(decl.name);
  decl.pos = at(namePos);
  decl.span = spanOf(namePos, endOf(&declared));
  decl.declSpan = spanOf(general.keywordPos, endOf(&general));
  decl.alias = declared.assign != kNoPosition;
  decl.form = formOf(declared.type);
  decl.signature = "type ";
  decl.signature += decl.name;
  typeParams(declared.typeParams, decl.signature, decl);
  decl.signature += decl.alias ? " = " : " ";
  // Struct and interface signatures only hint at their contents with `{ ... }`, and decl.type
  // stays empty for them; the members go into the record's lists instead. Every other type is
  // written out in full, in both places.
  if (const auto* structure = as<StructType>(declared.type)) {
    decl.signature += hasFields(structure->fields) ? "struct{ ... }" : "struct{}";
    structFields(*structure, decl);
  } else if (const auto* interface = as<InterfaceType>(declared.type)) {
    decl.signature += hasFields(interface->methods) ? "interface{ ... }" : "interface{}";
    interfaceElements(*interface, decl);
  } else {
    decl.type = writer_.exprString(declared.type);
    decl.signature += decl.type;
  }
}

void RichWalk::structFields(const StructType& structure, RichDecl& decl) {
  if (structure.fields == nullptr) return;
  for (const Field* field : structure.fields->fields) {
    if (field == nullptr) continue;
    RichField entry;
    entry.type = writer_.exprString(field->type);
    if (field->tag != nullptr) entry.tag = unquoteStringLiteral(literalText(*field->tag));
    // A line comment follows the whole field, so the end is that of the tag when there is one,
    // otherwise that of the type.
    const Offset end = endOf(field->tag != nullptr ? static_cast<const Node*>(field->tag)
                                                   : static_cast<const Node*>(field->type));
    if (field->names.empty()) {
      const Offset typePos = startOf(field->type);
      // An embedded field is known by its type's name: `*pkg.Base` is the field "Base", exported
      // by that name, with its position at the start of the type.
      entry.name = embeddedName(field->type);
      entry.embedded = true;
      entry.exported = isExported(entry.name);
      entry.pos = at(typePos);
      decl.fields.push_back(std::move(entry));
      memberAnchors_.push_back({typePos, kNoPosition, end});
      continue;
    }
    // All names of one field share this anchor, so in `A, B int` the comment above the line
    // documents B as well as A. Each name still gets an anchor entry of its own, because resolve()
    // takes one per field.
    const Offset first = field->names.front() != nullptr ? field->names.front()->pos : kNoPosition;
    for (std::size_t i = 0; i < field->names.size(); ++i) {
      const Identifier* name = field->names[i];
      // The last name takes the entry itself; the others copy it.
      RichField& named = decl.fields.emplace_back(
          i + 1 == field->names.size() ? std::move(entry) : entry);
      named.name = nameOf(name);
      named.exported = isExported(named.name);
      named.pos = at(name != nullptr ? name->pos : kNoPosition);
      memberAnchors_.push_back({first, kNoPosition, end});
    }
  }
}

void RichWalk::interfaceElements(const InterfaceType& interface, RichDecl& decl) {
  if (interface.methods == nullptr) return;
  for (const Field* element : interface.methods->fields) {
    if (element == nullptr) continue;
    const auto* signature = as<FuncType>(element->type);
    // Embedded interfaces and type sets such as `~int | ~string` are kept as plain text in
    // `embeds`. They must not get an anchor: resolve() takes anchors for fields and methods only,
    // and an extra one would shift the comments of all later members.
    if (element->names.empty() || signature == nullptr) {
      decl.embeds.push_back(writer_.exprString(element->type));
      continue;
    }
    RichMethod method;
    const Identifier* name = element->names.front();
    method.name = nameOf(name);
    // The name is kept apart from the signature: `Close() error` is stored as "Close" and "func()
    // error".
    method.signature = "func";
    writer_.appendSignature(method.signature, *signature);
    const Offset namePos = name != nullptr ? name->pos : kNoPosition;
    method.pos = at(namePos);
    decl.methods.push_back(std::move(method));
    memberAnchors_.push_back({namePos, kNoPosition, endOf(signature)});
  }
}

// ConstSpec = IdentifierList [ [ Type ] "=" ExpressionList ] .
// VarSpec = IdentifierList ( Type [ "=" ExpressionList ] | "=" ExpressionList ) .
void RichWalk::addValueRecords(const GenDecl& general) {
  const bool constant = general.keyword == TokenKind::Const;
  const bool grouped = general.leftParen != kNoPosition;
  const Offset declEnd = endOf(&general);
  // The type that constants declared without type and values repeat: that
  // of the nearest earlier names declared with values.
  std::string repeatedType;
  for (std::size_t index = 0; index < general.specs.size(); ++index) {
    const auto* declared = as<ValueSpec>(general.specs[index]);
    if (declared == nullptr) continue;
    std::string type;
    bool implied = false;
    if (declared->type != nullptr) type = writer_.exprString(declared->type);
    // Values reset the repeated type even when no type is written with them. In `A Color = iota;
    // B; C = 5; D`, B gets the implied type Color, while C clears it and D is left without a type.
    if (!declared->values.empty()) {
      repeatedType = type;
    } else if (constant && declared->type == nullptr && !repeatedType.empty()) {
      type = repeatedType;
      implied = true;
    }
    const Offset first = startOf(declared);
    const Offset end = endOf(declared);
    for (std::size_t i = 0; i < declared->names.size(); ++i) {
      const Identifier* name = declared->names[i];
      if (name == nullptr) continue;
      // All names of a spec get the same anchors, so they share its doc and its line comment.
      RichDecl& decl = addDecl({grouped ? first : general.keywordPos,
                                grouped ? general.keywordPos : kNoPosition, end});
      decl.name = name->name;
      decl.kind = constant ? "const" : "var";
      decl.exported = isExported(decl.name);
      decl.pos = at(name->pos);
      decl.span = spanOf(first, end);
      decl.declSpan = spanOf(general.keywordPos, declEnd);
      decl.type = type;
      decl.typeImplied = implied;
      // Values are paired with names by position and kept for constants only. A constant that
      // repeats an earlier expression has none here, so its value stays empty rather than being
      // filled in from the earlier spec.
      if (constant && i < declared->values.size()) {
        decl.value = writer_.exprString(declared->values[i]);
      }
      if (grouped) {
        // The index and the size count every spec of the group, not records: `A, B = 1, 2` makes
        // two records with the same index.
        decl.group = RichGroup{static_cast<std::int64_t>(index),
                               static_cast<std::int64_t>(general.specs.size()), constant};
      }
      decl.signature = decl.kind;
      decl.signature += ' ';
      decl.signature += decl.name;
      if (!decl.type.empty()) decl.signature.append(" ").append(decl.type);
      // An implied type shows in the signature although the source leaves it out: after `A Color =
      // iota`, a bare `B` reads "const B Color".
      if (!decl.value.empty()) decl.signature.append(" = ").append(decl.value);
    }
  }
}

namespace {

// The first paragraph of `doc` that begins with "Deprecated: ", without
// that prefix. Paragraphs are split at empty lines.
std::string deprecation(std::string_view doc) {
  constexpr std::string_view kPrefix = "Deprecated: ";
  while (!doc.empty()) {
    std::size_t end = doc.find("\n\n");
    std::string_view paragraph = doc.substr(0, end);
    // For "Old.\n\nDeprecated: use B." the first paragraph ends at 4, six characters are dropped,
    // and the second one matches and gives "use B.". The prefix must open the paragraph; in the
    // middle of one it does not count.
    if (paragraph.starts_with(kPrefix)) return std::string(paragraph.substr(kPrefix.size()));
    // This was the last paragraph. Going on would add 2 to npos, which wraps round to 1, and the
    // search would start again inside the same text.
    if (end == doc.npos) break;
    doc.remove_prefix(end + 2);
  }
  return {};
}

// Fills in the lines and columns of positions, looked up mostly in
// ascending order.
class PositionResolver {
 public:
  explicit PositionResolver(const source::PositionTable& table) : table_(table) {}

  void resolve(RichPos& pos) {
    pos.line = table_.physicalLine(pos.offset, hint_);
    // The column is counted on the line just found, so the line has to be set first.
    pos.column = table_.physicalColumnOnLine(pos.offset, pos.line);
  }
  void resolve(RichSpan& span) {
    resolve(span.begin);
    resolve(span.end);
  }
  void resolve(std::optional<RichSpan>& span) {
    // An absent span stays absent, as for a function without a body or a record without a
    // declSpan.
    if (span) resolve(*span);
  }

 private:
  const source::PositionTable& table_;
  std::size_t hint_ = 0;
};

}  // namespace

// Completes the records where they lie in declBlocks_ and returns the rest of the file's
// description with `decls` still empty. It moves the imports out and drops the anchors, so a
// second call for the same walk would have nothing to pair the records with.
RichFile RichWalk::resolve(std::string_view source, const ParsedFile& file,
                           const source::PositionTable& table) {
  const FileComments comments{source, file.comments, file.commentGroups};
  GoCommentRule rule(comments, table);
  PositionResolver positions(table);
  auto textOf = [&](std::optional<std::size_t> group) -> std::string_view {
    return group ? std::string_view(rule.text(*group)) : std::string_view();
  };

  RichFile rich;
  rich.packageName = file.packageName;
  rich.packageDoc = textOf(rule.leadComment(file.packagePos));
  rich.generated = isGenerated(comments, file.packagePos);
  rich.build = buildConstraint(comments, file.packagePos);
  rich.imports = std::move(imports_);
  for (RichImport& import : rich.imports) positions.resolve(import.pos);
  rich.generate = generateCommands(comments);

  // Both counters run on across blocks and records, so the loops below must visit records, fields
  // and methods in exactly the order the walk added them.
  std::size_t record = 0;
  std::size_t member = 0;
  const RichDecl* previous = nullptr;
  for (std::vector<RichDecl>& block : declBlocks_) {
    for (RichDecl& decl : block) {
      const Anchors& anchors = declAnchors_[record++];
      // The declarations of a group, and names declared together, share
      // their group doc and their spans: those are looked up once for all.
      const bool sameDeclaration = previous != nullptr && previous->declSpan && decl.declSpan &&
                                   previous->declSpan->begin.offset == decl.declSpan->begin.offset;
      std::optional<std::size_t> docGroup = rule.leadComment(anchors.doc);
      decl.doc = textOf(docGroup);
      if (docGroup) decl.directives = rule.directives(*docGroup);
      if (sameDeclaration) {
        // Everything copied from `previous` is already complete, because that record was finished
        // in the turn before. Functions have no declSpan and therefore never share.
        decl.groupDoc = previous->groupDoc;
      } else {
        decl.groupDoc = textOf(rule.leadComment(anchors.groupDoc));
      }
      decl.lineComment = textOf(rule.lineComment(anchors.lineEnd));
      decl.deprecated = deprecation(decl.doc);
      // A deprecation in the group's doc applies to each record of the group, unless the record's
      // own doc has one, which goes first.
      if (decl.deprecated.empty()) decl.deprecated = deprecation(decl.groupDoc);
      positions.resolve(decl.pos);
      // The same start means the same spec, as in `a, b = 1, 2`. Offsets are compared because this
      // record's lines and columns are not filled in yet.
      if (sameDeclaration && previous->span.begin.offset == decl.span.begin.offset) {
        decl.span = previous->span;
      } else {
        // Names declared together span from the first of them, most often
        // the record's own.
        if (decl.span.begin.offset == decl.pos.offset) {
          decl.span.begin = decl.pos;
        } else {
          positions.resolve(decl.span.begin);
        }
        positions.resolve(decl.span.end);
      }
      if (sameDeclaration) {
        decl.declSpan = previous->declSpan;
      } else {
        positions.resolve(decl.declSpan);
      }
      positions.resolve(decl.bodySpan);
      // A record has fields or methods but not both, since only a struct fills the one list and
      // only an interface the other. Taking fields before methods therefore matches the order in
      // which their anchors were added.
      for (RichField& field : decl.fields) {
        const Anchors& fieldAnchors = memberAnchors_[member++];
        field.doc = textOf(rule.leadComment(fieldAnchors.doc));
        field.lineComment = textOf(rule.lineComment(fieldAnchors.lineEnd));
        positions.resolve(field.pos);
      }
      for (RichMethod& method : decl.methods) {
        const Anchors& methodAnchors = memberAnchors_[member++];
        method.doc = textOf(rule.leadComment(methodAnchors.doc));
        method.lineComment = textOf(rule.lineComment(methodAnchors.lineEnd));
        positions.resolve(method.pos);
      }
      // The pointer may outlive its block's loop, as no block grows or moves while the records are
      // being completed.
      previous = &decl;
    }
  }
  // Swapped with empty ones: assigning `{}` would keep their capacity.
  std::vector<Anchors>().swap(declAnchors_);
  std::vector<Anchors>().swap(memberAnchors_);
  return rich;
}

RichFile RichWalk::finish(std::string_view source, const ParsedFile& file,
                          const source::PositionTable& table) {
  RichFile rich = resolve(source, file, table);
  std::size_t records = 0;
  for (const std::vector<RichDecl>& block : declBlocks_) records += block.size();
  // Reserving the exact count keeps the vector from growing during the moves below, which would
  // hold an old and a new copy of it at once.
  rich.decls.reserve(records);
  for (std::vector<RichDecl>& block : declBlocks_) {
    std::move(block.begin(), block.end(), std::back_inserter(rich.decls));
    // Frees the emptied block at once, before the next one is moved, so that memory falls as the
    // result fills up.
    std::vector<RichDecl>().swap(block);
  }
  declBlocks_.clear();
  return rich;
}

std::string RichWalk::finishDocument(std::string_view source, const ParsedFile& file,
                                     const source::PositionTable& table) {
  // resolve() completes the records inside the blocks but leaves the list of blocks itself
  // unchanged, so the order in which the two arguments are evaluated does not matter. The blocks
  // are dropped only after the text has been written from them.
  std::string document = richDocument(resolve(source, file, table), declBlocks_);
  declBlocks_.clear();
  return document;
}

}  // namespace declsift::extract
