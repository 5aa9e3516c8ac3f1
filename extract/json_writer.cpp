#include "extract/json_writer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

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
  // Must come after the range loop: \b, \t, \n, \f and \r lie below 0x20 and have been classed as
  // Unicode there.
  for (unsigned char byte : {'"', '\\', '\b', '\t', '\n', '\f', '\r'}) {
    classes[byte] = ByteClass::Short;
  }
  for (unsigned char byte : {'&', '<', '>'}) classes[byte] = ByteClass::Unicode;
  return classes;
}

constexpr std::array<ByteClass, 256> kByteClasses = makeByteClasses();

// Only for bytes of class Short; \r is the one left to the default.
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

// Where escaped text goes: the document itself, or a record's buffer.
struct StringOutput {
  std::string& out;
  void append(const char* data, std::size_t size) { out.append(data, size); }
  void push(char c) { out += c; }
};

struct BufferOutput {
  char* at;
  void append(const char* data, std::size_t size) {
    std::memcpy(at, data, size);
    at += size;
  }
  void push(char c) { *at++ = c; }
};

template <typename Output>
void appendUnicodeEscape(Output& out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  const char escape[6] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 0xF]};
  out.append(escape, sizeof escape);
}

// The text between the quotation marks.
template <typename Output>
void appendEscaped(Output& out, std::string_view text) {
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
        out.append("\\ufffd", 6);
      } else {
        out.append(character.codePoint == 0x2028 ? "\\u2028" : "\\u2029", 6);
        sequenceLength = character.length;
      }
    } else {
      out.append(text.data() + plainStart, i - plainStart);
      if (kind == ByteClass::Short) {
        out.push('\\');
        out.push(shortEscape(byte));
      } else {
        appendUnicodeEscape(out, byte);
      }
    }
    i += sequenceLength;
    plainStart = i;
  }
  out.append(text.data() + plainStart, text.size() - plainStart);
}

// A record's bytes, gathered in a buffer of its own and handed to the
// document in one append: most records are a few short names, for which an
// append of each piece costs more than its bytes. A text that might not fit
// in the room left goes to the document straight, after what was gathered
// before it.
class RecordBuffer {
 public:
  explicit RecordBuffer(std::string& document) : document_(document) {}
  RecordBuffer(const RecordBuffer&) = delete;
  RecordBuffer& operator=(const RecordBuffer&) = delete;

  // A key or a punctuation mark: a few bytes.
  void literal(std::string_view text) {
    makeRoom(text.size());
    std::memcpy(buffer_ + used_, text.data(), text.size());
    used_ += text.size();
  }

  // `text` as a JSON string, quotation marks included.
  void string(std::string_view text) {
    if (text.size() > kShortText) {
      flush();
      appendJSONString(document_, text);
      return;
    }
    makeRoom(std::max<std::size_t>(text.size() * kMostBytesPerByte, 16) + 2);
    buffer_[used_++] = '"';
    if (text.size() >= 16 || !copiedWhenPlain(text)) {
      BufferOutput out{buffer_ + used_};
      appendEscaped(out, text);
      used_ = static_cast<std::size_t>(out.at - buffer_);
    }
    buffer_[used_++] = '"';
  }

  void integer(std::int64_t value) {
    makeRoom(kMostDigits);
    char* end = std::to_chars(buffer_ + used_, buffer_ + used_ + kMostDigits, value).ptr;
    used_ = static_cast<std::size_t>(end - buffer_);
  }

  // Hands what was gathered to the document.
  void flush() {
    if (used_ == 0) return;
    document_.append(std::string_view(buffer_, used_));
    used_ = 0;
  }

 private:
  // An escape such as \u003c writes six bytes for one.
  static constexpr std::size_t kMostBytesPerByte = 6;
  static constexpr std::size_t kShortText = 80;
  static constexpr std::size_t kMostDigits = 20;  // -9223372036854775808
  static constexpr std::size_t kSize = 1024;
  static_assert(kShortText * kMostBytesPerByte + 2 <= kSize);

  // Most texts are names shorter than sixteen bytes and need no escape:
  // such a text is tested, and copied, in one piece of sixteen.
  bool copiedWhenPlain(std::string_view text) {
    alignas(16) char padded[16] = {};
    std::memcpy(padded, text.data(), text.size());
    const __m128i bytes = _mm_load_si128(reinterpret_cast<const __m128i*>(padded));
    // The padding's zeros stop the run where the text ends.
    if (static_cast<std::size_t>(std::countr_zero(json_runs::stopLanes(bytes))) != text.size()) {
      return false;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(buffer_ + used_), bytes);
    used_ += text.size();
    return true;
  }

  void makeRoom(std::size_t size) {
    if (kSize - used_ < size) flush();
  }

  std::string& document_;
  std::size_t used_ = 0;
  char buffer_[kSize];
};

void appendList(RecordBuffer& out, std::span<const std::string_view> entries) {
  out.literal("[");
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) out.literal(",");
    out.string(entries[i]);
  }
  out.literal("]");
}

void appendRecord(RecordBuffer& out, const RecordView& record) {
  out.literal("{\"name\":");
  out.string(record.name);
  out.literal(",\"type\":");
  out.string(record.type);
  if (!record.receiver.empty()) {
    out.literal(",\"receiver\":");
    out.string(record.receiver);
  }
  if (!record.fullName.empty()) {
    out.literal(",\"full_name\":");
    out.string(record.fullName);
  }
  if (!record.fields.empty()) {
    out.literal(",\"fields\":");
    appendList(out, record.fields);
  }
  if (!record.methods.empty()) {
    out.literal(",\"methods\":");
    appendList(out, record.methods);
  }
  if (!record.docComment.empty()) {
    out.literal(",\"doc_comment\":");
    out.string(record.docComment);
  }
  out.literal(",\"start_line\":");
  out.integer(record.startLine);
  out.literal(",\"end_line\":");
  out.integer(record.endLine);
  out.literal("}");
}

// What a list adds to the size of a record's object, at most.
template <typename Texts>
std::size_t listSize(const Texts& texts) {
  std::size_t size = 0;
  // Two quotes and a comma for each text.
  for (const auto& text : texts) size += text.size() + 3;
  return size;
}

}  // namespace

void appendJSONString(std::string& out, std::string_view text) {
  out += '"';
  StringOutput output{out};
  appendEscaped(output, text);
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
      // Three bytes take the place of one, so the result can outgrow the reserved size.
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
  // The lists are left out of the view and counted from the record itself, which saves building
  // their views.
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
  RecordBuffer buffer(out_);
  if (!empty_) buffer.literal(",");
  empty_ = false;
  appendRecord(buffer, record);
  buffer.flush();
}

void DocumentWriter::add(const GoDecl& record) {
  RecordView view{record.Name,       record.Type,      record.Receiver, record.FullName, {}, {},
                  record.DocComment, record.StartLine, record.EndLine};
  // Most records have neither list.
  if (!record.Fields.empty()) {
    // Reusing the member vectors keeps their capacity between records. They hold only views, so
    // the record must outlive the call to add below, and the spans are good only until the next
    // assign.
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
  // out_ is a member, so without the move the return would copy the whole document.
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
