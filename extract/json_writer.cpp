#include "extract/json_writer.h"

#include <array>
#include <charconv>
#include <cstdint>

#include "extract/json_runs.h"
#include "extract/utf8.h"
#include "source/huge_pages.h"

namespace declsift::extract {

namespace {

// How a byte is written when it is met at the start of a character.
enum class ByteClass : std::uint8_t {
  Plain,      // copied as it is
  Short,      // a two-character escape such as \n
  Unicode,    // \u00XX
  MultiByte,  // 0x80 and above: a UTF-8 sequence, or a byte to replace
};

constexpr std::array<ByteClass, 256> makeByteClasses() {
  std::array<ByteClass, 256> classes{};
  for (int byte = 0; byte < 256; ++byte) {
    ByteClass kind = ByteClass::Plain;
    if (byte < 0x20) kind = ByteClass::Unicode;
    if (byte >= 0x80) kind = ByteClass::MultiByte;
    classes[byte] = kind;
  }
  for (unsigned char byte : {'"', '\\', '\b', '\t', '\n', '\f', '\r'}) {
    classes[byte] = ByteClass::Short;
  }
  for (unsigned char byte : {'&', '<', '>'}) classes[byte] = ByteClass::Unicode;
  return classes;
}

constexpr std::array<ByteClass, 256> kByteClasses = makeByteClasses();

char shortEscape(unsigned char byte) {
  switch (byte) {
    case '"': return '"';
    case '\\': return '\\';
    case '\b': return 'b';
    case '\t': return 't';
    case '\n': return 'n';
    case '\f': return 'f';
    default: return 'r';
  }
}

void appendUnicodeEscape(std::string& out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  const char escape[6] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 0xF]};
  out.append(escape, sizeof escape);
}

void appendInteger(std::string& out, std::int64_t value) {
  char digits[24];
  auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

void appendList(std::string& out, std::span<const std::string_view> entries) {
  out += '[';
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) out += ',';
    appendJSONString(out, entries[i]);
  }
  out += ']';
}

void appendRecord(std::string& out, const RecordView& record) {
  out += "{\"name\":";
  appendJSONString(out, record.name);
  out += ",\"type\":";
  appendJSONString(out, record.type);
  if (!record.receiver.empty()) {
    out += ",\"receiver\":";
    appendJSONString(out, record.receiver);
  }
  if (!record.fullName.empty()) {
    out += ",\"full_name\":";
    appendJSONString(out, record.fullName);
  }
  if (!record.fields.empty()) {
    out += ",\"fields\":";
    appendList(out, record.fields);
  }
  if (!record.methods.empty()) {
    out += ",\"methods\":";
    appendList(out, record.methods);
  }
  if (!record.docComment.empty()) {
    out += ",\"doc_comment\":";
    appendJSONString(out, record.docComment);
  }
  out += ",\"start_line\":";
  appendInteger(out, record.startLine);
  out += ",\"end_line\":";
  appendInteger(out, record.endLine);
  out += '}';
}

// What a list adds to the size of a record's object, at most.
template <typename Texts>
std::size_t listSize(const Texts& texts) {
  std::size_t size = 0;
  for (const auto& text : texts) size += text.size() + 3;
  return size;
}

}  // namespace

void appendJSONString(std::string& out, std::string_view text) {
  out += '"';
  std::size_t plainStart = 0;
  std::size_t i = 0;
  for (;;) {
    i = json_runs::bulkEnd(text, i);
    if (i == text.size()) break;
    auto byte = static_cast<unsigned char>(text[i]);
    ByteClass kind = kByteClasses[byte];
    std::size_t sequenceLength = 1;
    if (kind == ByteClass::MultiByte) {
      DecodedCharacter character = decodeFirstCharacter(text.substr(i));
      // JavaScript reads U+2028 and U+2029 as line ends inside strings.
      bool separator = character.codePoint == 0x2028 || character.codePoint == 0x2029;
      if (character.length != 0 && !separator) {
        i += character.length;
        continue;
      }
      out.append(text.data() + plainStart, i - plainStart);
      if (character.length == 0) {
        out += "\\ufffd";
      } else {
        out += character.codePoint == 0x2028 ? "\\u2028" : "\\u2029";
        sequenceLength = character.length;
      }
    } else {
      out.append(text.data() + plainStart, i - plainStart);
      if (kind == ByteClass::Short) {
        out += '\\';
        out += shortEscape(byte);
      } else {
        appendUnicodeEscape(out, byte);
      }
    }
    i += sequenceLength;
    plainStart = i;
  }
  out.append(text.data() + plainStart, text.size() - plainStart);
  out += '"';
}

std::string wellFormedUTF8(std::string_view text) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      out += text[i++];
      continue;
    }
    DecodedCharacter character = decodeFirstCharacter(text.substr(i));
    if (character.length == 0) {
      out += kReplacement;
      ++i;
    } else {
      out.append(text.substr(i, character.length));
      i += character.length;
    }
  }
  return out;
}

std::size_t DocumentWriter::estimatedSize(const RecordView& record) {
  return 96 + record.name.size() + record.type.size() + record.receiver.size() +
         record.fullName.size() + record.docComment.size() + listSize(record.fields) +
         listSize(record.methods);
}

std::size_t DocumentWriter::estimatedSize(const GoDecl& record) {
  RecordView texts{record.Name, record.Type, record.Receiver, record.FullName, {}, {},
                   record.DocComment};
  return estimatedSize(texts) + listSize(record.Fields) + listSize(record.Methods);
}

DocumentWriter::DocumentWriter(std::size_t sizeHint) {
  out_.reserve(sizeHint + 2);
  // A large document is written into pages that nothing has touched yet.
  source::adviseHugePages(out_.data(), out_.capacity());
  out_ += '[';
}

void DocumentWriter::add(const RecordView& record) {
  if (!empty_) out_ += ',';
  empty_ = false;
  appendRecord(out_, record);
}

void DocumentWriter::add(const GoDecl& record) {
  RecordView view{record.Name,       record.Type,      record.Receiver, record.FullName, {}, {},
                  record.DocComment, record.StartLine, record.EndLine};
  // Most records have neither list.
  if (!record.Fields.empty()) {
    fields_.assign(record.Fields.begin(), record.Fields.end());
    view.fields = fields_;
  }
  if (!record.Methods.empty()) {
    methods_.assign(record.Methods.begin(), record.Methods.end());
    view.methods = methods_;
  }
  add(view);
}

std::string DocumentWriter::finish() {
  out_ += ']';
  return std::move(out_);
}

std::string encodeDecls(const std::vector<GoDecl>& records) {
  std::size_t size = 0;
  for (const GoDecl& record : records) size += DocumentWriter::estimatedSize(record);
  DocumentWriter writer(size);
  for (const GoDecl& record : records) writer.add(record);
  return writer.finish();
}

}  // namespace declsift::extract
