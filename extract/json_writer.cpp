#include "extract/json_writer.h"

#include <array>
#include <charconv>
#include <cstdint>

#include "extract/utf8.h"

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

void appendList(std::string& out, const std::vector<std::string>& entries) {
  out += '[';
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) out += ',';
    appendJSONString(out, entries[i]);
  }
  out += ']';
}

void appendRecord(std::string& out, const GoDecl& record) {
  out += "{\"name\":";
  appendJSONString(out, record.Name);
  out += ",\"type\":";
  appendJSONString(out, record.Type);
  if (!record.Receiver.empty()) {
    out += ",\"receiver\":";
    appendJSONString(out, record.Receiver);
  }
  if (!record.FullName.empty()) {
    out += ",\"full_name\":";
    appendJSONString(out, record.FullName);
  }
  if (!record.Fields.empty()) {
    out += ",\"fields\":";
    appendList(out, record.Fields);
  }
  if (!record.Methods.empty()) {
    out += ",\"methods\":";
    appendList(out, record.Methods);
  }
  if (!record.DocComment.empty()) {
    out += ",\"doc_comment\":";
    appendJSONString(out, record.DocComment);
  }
  out += ",\"start_line\":";
  appendInteger(out, record.StartLine);
  out += ",\"end_line\":";
  appendInteger(out, record.EndLine);
  out += '}';
}

// A generous guess at the size of a record's object, so that the document
// grows with few reallocations.
std::size_t estimatedSize(const GoDecl& record) {
  std::size_t size = 96 + record.Name.size() + record.Type.size() + record.Receiver.size() +
                     record.FullName.size() + record.DocComment.size();
  for (const std::string& field : record.Fields) size += field.size() + 3;
  for (const std::string& method : record.Methods) size += method.size() + 3;
  return size;
}

}  // namespace

void appendJSONString(std::string& out, std::string_view text) {
  out += '"';
  std::size_t plainStart = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    auto byte = static_cast<unsigned char>(text[i]);
    ByteClass kind = kByteClasses[byte];
    if (kind == ByteClass::Plain) {
      ++i;
      continue;
    }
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

std::string encodeDecls(const std::vector<GoDecl>& records) {
  std::size_t size = 2;
  for (const GoDecl& record : records) size += estimatedSize(record);
  std::string out;
  out.reserve(size);
  out += '[';
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (i > 0) out += ',';
    appendRecord(out, records[i]);
  }
  out += ']';
  return out;
}

}  // namespace declsift::extract
