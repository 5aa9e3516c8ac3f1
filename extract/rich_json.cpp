/*
 * Writes a RichFile as compact JSON straight into one string, with no tree in between. An
 * ObjectWriter stands for one open object: its constructor and destructor write the braces, and
 * its methods put in the members and their commas. Nested objects and arrays append to the same
 * string, so the scopes of the writers decide where each brace lands. Before writing, richDocument
 * reserves a size summed from the text lengths, which affects reallocation only and not the
 * output.
 */
#include "extract/rich_json.h"

#include <algorithm>
#include <charconv>
#include <span>

#include "extract/json_writer.h"
#include "extract/rich_json_blocks.h"

namespace declsift::extract {

namespace {

// Writes the members of one object, each after a comma but the first.
class ObjectWriter {
 public:
  // A longer name would be cut to this length by key(). The longest names used here, such as
  // "type_implied" and "line_comment", have 12 bytes.
  static constexpr std::size_t kLongestName = 16;

  // The closing brace comes from the destructor, so a nested writer must go out of scope before
  // its parent gets another member. Copying is deleted because a copy would close the object
  // twice.
  explicit ObjectWriter(std::string& out) : out_(out) { out_ += '{'; }
  ~ObjectWriter() { out_ += '}'; }
  ObjectWriter(const ObjectWriter&) = delete;
  ObjectWriter& operator=(const ObjectWriter&) = delete;

  // Starts a member; what follows writes its value. The member names are
  // short, so the key goes out in one piece.
  std::string& key(std::string_view name) {
    // The four extra bytes are the comma, the two quotation marks and the colon. As a second
    // member, "kind" becomes ,"kind": which is 8 bytes.
    char piece[kLongestName + 4];
    std::size_t size = 0;
    if (!first_) piece[size++] = ',';
    first_ = false;
    piece[size++] = '"';
    // The name is copied without escaping, so it must hold nothing that JSON needs escaped. The
    // copy and the size below stop at the same limit, which keeps them in step.
    name.copy(piece + size, kLongestName);
    size += std::min(name.size(), kLongestName);
    piece[size++] = '"';
    piece[size++] = ':';
    out_.append(piece, size);
    // The caller must append exactly one value before the next key(), since nothing here checks
    // that a value followed.
    return out_;
  }
  void text(std::string_view name, std::string_view value) {
    appendJSONString(key(name), value);
  }
  void optionalText(std::string_view name, std::string_view value) {
    if (!value.empty()) text(name, value);
  }
  void optionalFlag(std::string_view name, bool value) {
    // A false flag leaves no trace, so a reader has to take an absent flag as false.
    if (value) key(name) += "true";
  }
  void integer(std::string_view name, std::int64_t value);
  void pos(std::string_view name, const RichPos& value);
  void span(std::string_view name, const RichSpan& value);
  void optionalTexts(std::string_view name, std::span<const std::string> values);

 private:
  std::string& out_;
  bool first_ = true;
};

// The 24 bytes hold any std::int64_t, so to_chars can't run out of room and its error code needs
// no test.
void appendInteger(std::string& out, std::int64_t value) {
  char digits[24];
  auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

// The longest value is -9223372036854775808: 19 digits and a sign.
constexpr std::ptrdiff_t kDigits = 20;  // enough for any std::int64_t
// Three numbers, two brackets and two commas: 3 * 20 + 4 = 64 bytes.
constexpr std::size_t kPosPiece = 3 * kDigits + 4;

// Writes [line,column,offset] at `at`, which has kPosPiece bytes of room.
char* writePos(char* at, const RichPos& pos) {
  *at++ = '[';
  // to_chars returns the place after the last digit, where the next mark goes. Each number may
  // take up to kDigits bytes from there, which fits because the numbers before it took no more
  // than theirs.
  at = std::to_chars(at, at + kDigits, pos.line).ptr;
  *at++ = ',';
  at = std::to_chars(at, at + kDigits, pos.column).ptr;
  *at++ = ',';
  at = std::to_chars(at, at + kDigits, pos.offset).ptr;
  *at++ = ']';
  return at;
}

// Positions are made in one piece each, spans too.
void appendPos(std::string& out, const RichPos& pos) {
  char piece[kPosPiece];
  // The argument is worked out before append runs, so the piece is filled by the time it is read.
  out.append(piece, static_cast<std::size_t>(writePos(piece, pos) - piece));
}

void ObjectWriter::integer(std::string_view name, std::int64_t value) {
  appendInteger(key(name), value);
}

void ObjectWriter::pos(std::string_view name, const RichPos& value) { appendPos(key(name), value); }

void ObjectWriter::span(std::string_view name, const RichSpan& value) {
  // Two positions with the outer brackets and the comma between them: 2 * 64 + 3 = 131 bytes. A
  // span from 3,1,20 to 5,2,48 gives [[3,1,20],[5,2,48]].
  char piece[2 * kPosPiece + 3];
  char* at = piece;
  *at++ = '[';
  at = writePos(at, value.begin);
  *at++ = ',';
  at = writePos(at, value.end);
  *at++ = ']';
  key(name).append(piece, static_cast<std::size_t>(at - piece));
}

void ObjectWriter::optionalTexts(std::string_view name, std::span<const std::string> values) {
  // The test must come before key(), or an empty list would leave a key without a value.
  if (values.empty()) return;
  std::string& out = key(name);
  out += '[';
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ',';
    appendJSONString(out, values[i]);
  }
  out += ']';
}

// Writes `values` as an array of objects, each by `write`, when not empty.
template <typename T, typename Write>
void optionalObjects(ObjectWriter& object, std::string_view name, const std::vector<T>& values,
                     Write write) {
  if (values.empty()) return;
  // This is the string that `object` itself writes to, so the array lands right after its key.
  std::string& out = object.key(name);
  out += '[';
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ',';
    // The element lives for one turn of the loop: its closing brace is written at the end of the
    // turn, before the next comma or the closing bracket.
    ObjectWriter element(out);
    write(element, values[i]);
  }
  out += ']';
}

// An unnamed parameter still gets "name":"", unlike an unnamed receiver, whose name is left out.
void writeParam(ObjectWriter& object, const RichParam& param) {
  object.text("name", param.name);
  object.text("type", param.type);
}

// Members written with text, pos and span are present in each declaration, even when the text is
// empty; the others appear only when they hold something. The order of the calls is the order of
// the members in the document.
void writeDecl(ObjectWriter& object, const RichDecl& decl) {
  object.text("name", decl.name);
  object.text("kind", decl.kind);
  object.optionalFlag("exported", decl.exported);
  object.text("signature", decl.signature);
  object.pos("pos", decl.pos);
  object.span("span", decl.span);
  if (decl.declSpan) object.span("decl_span", *decl.declSpan);
  if (decl.bodySpan) object.span("body_span", *decl.bodySpan);
  object.optionalText("doc", decl.doc);
  object.optionalText("group_doc", decl.groupDoc);
  object.optionalText("line_comment", decl.lineComment);
  object.optionalText("deprecated", decl.deprecated);
  object.optionalTexts("directives", decl.directives);
  optionalObjects(object, "type_params", decl.typeParams,
                  [](ObjectWriter& param, const RichTypeParam& value) {
                    param.text("name", value.name);
                    param.text("constraint", value.constraint);
                  });
  if (decl.receiver) {
    // The block's end closes this object, which has to happen before "params" or a later member is
    // added to the outer one.
    ObjectWriter receiver(object.key("receiver"));
    receiver.optionalText("name", decl.receiver->name);
    receiver.text("type", decl.receiver->type);
    receiver.text("base", decl.receiver->base);
    receiver.optionalFlag("pointer", decl.receiver->pointer);
    receiver.optionalTexts("type_params", decl.receiver->typeParams);
  }
  optionalObjects(object, "params", decl.params, writeParam);
  optionalObjects(object, "results", decl.results, writeParam);
  object.optionalFlag("alias", decl.alias);
  object.optionalText("form", decl.form);
  object.optionalText("type", decl.type);
  object.optionalFlag("type_implied", decl.typeImplied);
  object.optionalText("value", decl.value);
  optionalObjects(object, "fields", decl.fields, [](ObjectWriter& field, const RichField& value) {
    field.text("name", value.name);
    field.text("type", value.type);
    field.optionalText("tag", value.tag);
    field.optionalFlag("embedded", value.embedded);
    field.optionalFlag("exported", value.exported);
    field.optionalText("doc", value.doc);
    field.optionalText("line_comment", value.lineComment);
    field.pos("pos", value.pos);
  });
  optionalObjects(object, "methods", decl.methods,
                  [](ObjectWriter& method, const RichMethod& value) {
                    method.text("name", value.name);
                    method.text("signature", value.signature);
                    method.optionalText("doc", value.doc);
                    method.optionalText("line_comment", value.lineComment);
                    method.pos("pos", value.pos);
                  });
  object.optionalTexts("embeds", decl.embeds);
  if (decl.group) {
    ObjectWriter group(object.key("group"));
    group.integer("index", decl.group->index);
    group.integer("size", decl.group->size);
    // iota is written from the index, as the two are equal. Index 0 is written too, since
    // integer() leaves nothing out.
    if (decl.group->hasIota) group.integer("iota", decl.group->index);
  }
}

// FILE's own decls, as the one block of its records.
std::span<const std::vector<RichDecl>> declsOf(const RichFile& file) { return {&file.decls, 1}; }

// Takes the declarations from `declBlocks` and does not look at file.decls. The blocks run
// together into one "decls" array, in order.
void appendRichDocumentFrom(std::string& out, const RichFile& file,
                            std::span<const std::vector<RichDecl>> declBlocks) {
  ObjectWriter object(out);
  object.text("package", file.packageName);
  object.optionalText("package_doc", file.packageDoc);
  object.optionalFlag("generated", file.generated);
  object.optionalText("build", file.build);
  optionalObjects(object, "imports", file.imports,
                  [](ObjectWriter& import, const RichImport& value) {
                    import.text("path", value.path);
                    import.optionalText("name", value.name);
                    import.pos("pos", value.pos);
                  });
  object.optionalTexts("generate", file.generate);
  // As optionalObjects, over the blocks in turn.
  bool anyDecl = false;
  for (const std::vector<RichDecl>& block : declBlocks) {
    for (const RichDecl& decl : block) {
      // The key waits for the first declaration because blocks may be empty: blocks of 0, 2 and 1
      // declarations give one array of three, and blocks that are all empty give no "decls"
      // member.
      if (anyDecl) {
        out += ',';
      } else {
        object.key("decls") += '[';
        anyDecl = true;
      }
      ObjectWriter element(out);
      writeDecl(element, decl);
    }
  }
  // Closes the array before `object` goes out of scope and adds the last brace.
  if (anyDecl) out += ']';
}

// estimatedRichSize over `declBlocks` in place of file.decls; below, with
// the sizes that it sums.
std::size_t estimatedRichSizeFrom(const RichFile& file,
                                  std::span<const std::vector<RichDecl>> declBlocks);

}  // namespace

// Appends after whatever `out` already holds and reserves nothing; a caller can reserve with
// estimatedRichSize first.
void appendRichDocument(std::string& out, const RichFile& file) {
  appendRichDocumentFrom(out, file, declsOf(file));
}

std::string richDocument(const RichFile& file) { return richDocument(file, declsOf(file)); }

std::string richDocument(const RichFile& file, std::span<const std::vector<RichDecl>> declBlocks) {
  std::string out;
  // The estimate does not count the bytes that escapes add, so the string may still grow beyond
  // it.
  out.reserve(estimatedRichSizeFrom(file, declBlocks));
  appendRichDocumentFrom(out, file, declBlocks);
  return out;
}

namespace {

// The room of a member's key and punctuation, and of a position.
constexpr std::size_t kMember = 14;
constexpr std::size_t kPos = 18;

// Two texts of 2 and 3 bytes count as 14 + 2 + 14 + 3 = 33.
std::size_t textsSize(const std::vector<std::string>& texts) {
  std::size_t size = 0;
  for (const std::string& text : texts) size += kMember + text.size();
  return size;
}

std::size_t declSize(const RichDecl& decl) {
  // Five positions are the name's, the two ends of the span and the two ends of either the
  // declaration's or the body's span. A declaration without texts or lists counts 6 * 14 + 5 * 18
  // = 174 bytes.
  std::size_t size = 6 * kMember + 5 * kPos + decl.name.size() + decl.signature.size() +
                     decl.doc.size() + decl.groupDoc.size() + decl.lineComment.size() +
                     decl.deprecated.size() + decl.type.size() + decl.value.size() +
                     textsSize(decl.directives) + textsSize(decl.embeds);
  for (const RichTypeParam& param : decl.typeParams) {
    size += 2 * kMember + param.name.size() + param.constraint.size();
  }
  if (decl.receiver) {
    size += 6 * kMember + decl.receiver->name.size() + decl.receiver->type.size() +
            decl.receiver->base.size() + textsSize(decl.receiver->typeParams);
  }
  // The list holds pointers, so that neither vector is copied.
  for (const std::vector<RichParam>* list : {&decl.params, &decl.results}) {
    for (const RichParam& param : *list) size += 2 * kMember + param.name.size() + param.type.size();
  }
  for (const RichField& field : decl.fields) {
    size += 8 * kMember + kPos + field.name.size() + field.type.size() + field.tag.size() +
            field.doc.size() + field.lineComment.size();
  }
  for (const RichMethod& method : decl.methods) {
    size += 5 * kMember + kPos + method.name.size() + method.signature.size() +
            method.doc.size() + method.lineComment.size();
  }
  // Up to three integers of about eight bytes each, with room for the keys: 4 * 14 + 24 = 80.
  if (decl.group) size += 4 * kMember + 3 * 8;
  return size;
}

// Must follow the same blocks as appendRichDocumentFrom, or the reserve would be for other
// declarations than those written.
std::size_t estimatedRichSizeFrom(const RichFile& file,
                                  std::span<const std::vector<RichDecl>> declBlocks) {
  std::size_t size = 8 * kMember + file.packageName.size() + file.packageDoc.size() +
                     file.build.size() + textsSize(file.generate);
  for (const RichImport& import : file.imports) {
    size += 3 * kMember + kPos + import.path.size() + import.name.size();
  }
  for (const std::vector<RichDecl>& block : declBlocks) {
    for (const RichDecl& decl : block) size += declSize(decl);
  }
  return size;
}

}  // namespace

// The same sum that richDocument reserves when it writes the file's own declarations.
std::size_t estimatedRichSize(const RichFile& file) {
  return estimatedRichSizeFrom(file, declsOf(file));
}

}  // namespace declsift::extract
