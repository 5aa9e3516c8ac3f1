/*
 * Parses a document strictly and gives the first thing wrong with it as text, or an empty string.
 * A DocumentReader moves one position forward over the bytes and fills a Record per object; no
 * step skips white space, so a blank between tokens is a fault. Its reading methods store a fault
 * and return false, which callers pass up until documentFault returns the stored text. Once the
 * array has been read to the last byte, kindFault checks a record's members against its type and,
 * where line checks are on, lineFault compares it with the record before.
 */
#include "fuzz/document_check.h"

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

namespace declsift::fuzz {
namespace {

// Member names in the only order in which they may appear.
enum Member : std::size_t {
  // The values index both kMemberNames and Record::present, so enumerators and names must keep the
  // same order.
  Name,
  Type,
  Receiver,
  FullName,
  Fields,
  Methods,
  DocComment,
  StartLine,
  EndLine
};
constexpr std::array<std::string_view, 9> kMemberNames = {"name",        "type",       "receiver",
                                                          "full_name",   "fields",     "methods",
                                                          "doc_comment", "start_line", "end_line"};

// readRecord sets present as it meets a member's key, which tells a written member from one left
// out, whose field keeps its default.
struct Record {
  std::array<bool, 9> present{};
  std::string name, type, receiver, fullName, docComment;
  std::vector<std::string> fields, methods;
  std::int64_t startLine = 0;
  std::int64_t endLine = 0;
};

// The length of the well-formed UTF-8 sequence at the start of `bytes`, or
// 0: lead bytes C2 to F4 only, no overlong form, no surrogate, nothing above
// U+10FFFF, nothing cut short.
std::size_t utf8SequenceLength(std::string_view bytes) {
  // bytes must not be empty, as at(0) reads without a check; readString calls this with at least
  // one byte left.
  auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = at(0);
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF)
    length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF)
    length = 3;
  else if (lead >= 0xF0 && lead <= 0xF4)
    length = 4;
  else
    return 0;
  // These four leads narrow the second byte's range: E0 80 80 and F0 80 80 80 would be overlong,
  // ED A0 80 would be the surrogate U+D800, and F4 90 80 80 would be U+110000.
  if (lead == 0xE0) low = 0xA0;
  if (lead == 0xED) high = 0x9F;
  if (lead == 0xF0) low = 0x90;
  if (lead == 0xF4) high = 0x8F;
  // Must come before at(1) and the loop, which index up to length - 1 without a check.
  if (bytes.size() < length) return 0;
  if (at(1) < low || at(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (at(i) < 0x80 || at(i) > 0xBF) return 0;
  }
  return length;
}

bool isAsciiIdentifierByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// ASCII bytes of an identifier are letters, digits and underscores, and it
// does not begin with a digit; other letters are not judged here.
bool looksLikeIdentifier(std::string_view text) {
  if (text.empty() || (text[0] >= '0' && text[0] <= '9')) return false;
  // The unsigned type matters: where char is signed, a byte from 0x80 up would be negative and
  // pass for ASCII below.
  for (unsigned char c : text) {
    if (c < 0x80 && !isAsciiIdentifierByte(c)) return false;
  }
  return true;
}

class DocumentReader {
 public:
  explicit DocumentReader(std::string_view text) : text_(text) {}

  const std::string& fault() const { return fault_; }

  // Keeps the first fault, with the position at that moment, and ignores later ones. The result is
  // false throughout, so a reader can report and give up in one return statement.
  bool fail(const std::string& message) {
    if (fault_.empty()) fault_ = "offset " + std::to_string(position_) + ": " + message;
    return false;
  }

  bool atEnd() const { return position_ == text_.size(); }

  // A mismatch is no fault here and leaves the position alone, which suits optional tokens such as
  // a comma or a minus sign.
  bool consume(char c) {
    if (position_ < text_.size() && text_[position_] == c) {
      ++position_;
      return true;
    }
    return false;
  }

  bool expect(char c) {
    if (consume(c)) return true;
    return fail(std::string("expected '") + c + "'");
  }

  bool readString(std::string& value) {
    value.clear();
    if (!consume('"')) return fail("expected a string");
    for (;;) {
      if (position_ >= text_.size()) return fail("unterminated string");
      const unsigned char c = static_cast<unsigned char>(text_[position_]);
      if (c == '"') {
        ++position_;
        return true;
      }
      if (c < 0x20) return fail("raw control byte in a string");
      if (c == '<' || c == '>' || c == '&') return fail("raw <, > or & in a string");
      if (c == '\\') {
        if (!readEscape(value)) return false;
        continue;
      }
      if (c < 0x80) {
        value += static_cast<char>(c);
        ++position_;
        continue;
      }
      const std::size_t length = utf8SequenceLength(text_.substr(position_));
      if (length == 0) return fail("malformed UTF-8 in a string");
      const std::string_view sequence = text_.substr(position_, length);
      if (sequence == "\xE2\x80\xA8" || sequence == "\xE2\x80\xA9") {
        return fail("raw U+2028 or U+2029 in a string");
      }
      value += sequence;
      position_ += length;
    }
  }

  bool readInteger(std::int64_t& value) {
    const bool negative = consume('-');
    if (position_ >= text_.size() || !isDigit(text_[position_])) return fail("expected an integer");
    // A zero must stand alone: 0 is read, while 07 and -0 are refused, so a number has one
    // spelling.
    if (text_[position_] == '0') {
      ++position_;
      if (position_ < text_.size() && isDigit(text_[position_])) return fail("leading zero");
      if (negative) return fail("negative zero");
      value = 0;
      return true;
    }
    // The negative side reaches one further: 2^63 against 2^63 - 1.
    const std::uint64_t limit = negative ? 9223372036854775808ULL : 9223372036854775807ULL;
    std::uint64_t magnitude = 0;
    while (position_ < text_.size() && isDigit(text_[position_])) {
      const std::uint64_t digit = static_cast<std::uint64_t>(text_[position_] - '0');
      // Tests before multiplying, so magnitude cannot pass limit. With the positive limit and
      // magnitude 922337203685477580, digit 7 gives the quotient 922337203685477580 and passes,
      // while digit 8 gives 922337203685477579 and fails.
      if (magnitude > (limit - digit) / 10) return fail("integer out of the 64-bit range");
      magnitude = magnitude * 10 + digit;
      ++position_;
    }
    // The negation is done unsigned because a magnitude of 2^63, the smallest std::int64_t, has no
    // positive signed counterpart to negate.
    value =
        negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    return true;
  }

  // A list member is never written without entries.
  bool readTextList(std::vector<std::string>& entries) {
    if (!expect('[')) return false;
    // The body runs before any test for ']', so [] fails in readString, and so does a comma with
    // no string after it.
    do {
      std::string entry;
      if (!readString(entry)) return false;
      if (entry.empty()) return fail("empty list entry");
      entries.push_back(std::move(entry));
    } while (consume(','));
    return expect(']');
  }

  bool readRecord(Record& record) {
    if (!expect('{')) return false;
    std::optional<std::size_t> previous;
    do {
      std::string key;
      if (!readString(key)) return false;
      std::size_t member = 0;
      while (member < kMemberNames.size() && kMemberNames[member] != key) ++member;
      if (member == kMemberNames.size()) return fail("unknown member \"" + key + "\"");
      // The lowest index that may come next. After type (1) it is 2, so full_name (3) skips
      // receiver, which may be absent; end_line (8) would skip start_line (7) and fail.
      const std::size_t expectedFirst = previous ? *previous + 1 : 0;
      if (member < expectedFirst) return fail("member \"" + key + "\" out of order or repeated");
      for (std::size_t skipped = expectedFirst; skipped < member; ++skipped) {
        if (skipped == Name || skipped == Type || skipped == StartLine) {
          return fail(std::string("member \"") + std::string(kMemberNames[skipped]) + "\" missing");
        }
      }
      previous = member;
      record.present[member] = true;
      if (!expect(':') || !readMember(static_cast<Member>(member), record)) return false;
    } while (consume(','));
    // The loop notices a missing member only when a later one follows, so the last member needs
    // its own test.
    if (previous != EndLine) return fail("object does not end with \"end_line\"");
    return expect('}');
  }

 private:
  static bool isDigit(char c) { return c >= '0' && c <= '9'; }

  bool readMember(Member member, Record& record) {
    switch (member) {
      case Name:
        return readString(record.name);
      case Type:
        return readString(record.type);
      case Receiver:
        return readNonEmpty(record.receiver);
      case FullName:
        return readNonEmpty(record.fullName);
      case Fields:
        return readTextList(record.fields);
      case Methods:
        return readTextList(record.methods);
      case DocComment:
        return readNonEmpty(record.docComment);
      case StartLine:
        return readInteger(record.startLine);
      case EndLine:
        return readInteger(record.endLine);
    }
    return false;
  }

  // An empty optional text is left out, never written as "".
  bool readNonEmpty(std::string& value) {
    if (!readString(value)) return false;
    return !value.empty() || fail("empty optional text written");
  }

  bool readEscape(std::string& value) {
    ++position_;
    if (position_ >= text_.size()) return fail("string ends in a backslash");
    const char kind = text_[position_++];
    // The two strings run parallel: n is found at index 4, where kShortValues holds the line feed.
    // A slash is not listed, so an escaped slash is refused.
    constexpr std::string_view kShortEscapes = "\"\\btnfr";
    constexpr std::string_view kShortValues = "\"\\\b\t\n\f\r";
    if (const std::size_t k = kShortEscapes.find(kind); k != std::string_view::npos) {
      value += kShortValues[k];
      return true;
    }
    if (kind != 'u') return fail(std::string("escape \\") + kind + " is never written");
    if (position_ + 4 > text_.size()) return fail("short \\u escape");
    unsigned code = 0;
    for (int i = 0; i < 4; ++i) {
      const char h = text_[position_++];
      const bool lowerHex = isDigit(h) || (h >= 'a' && h <= 'f');
      if (!lowerHex) return fail("\\u escape without four lower-case hexadecimal digits");
      code = code * 16 + static_cast<unsigned>(isDigit(h) ? h - '0' : h - 'a' + 10);
    }
    if (code < 0x20) {
      if (code == 0x08 || code == 0x09 || code == 0x0A || code == 0x0C || code == 0x0D) {
        return fail("\\u escape where a short escape is written");
      }
      value += static_cast<char>(code);
      return true;
    }
    switch (code) {
      case 0x26:
      case 0x3C:
      case 0x3E:
        value += static_cast<char>(code);
        return true;
      case 0x2028:
        value += "\xE2\x80\xA8";
        return true;
      case 0x2029:
        value += "\xE2\x80\xA9";
        return true;
      case 0xFFFD:
        value += "\xEF\xBF\xBD";
        return true;
      default:
        return fail("\\u escape that is never written");
    }
  }

  std::string_view text_;
  std::size_t position_ = 0;
  std::string fault_;
};

// Which optional members each kind may carry, and which it must.
std::string kindFault(const Record& record, std::size_t index) {
  const auto& has = record.present;
  // Looks just at the five members that a record may lack; readRecord has already insisted on the
  // other four.
  auto only = [&](std::initializer_list<Member> allowed) -> bool {
    for (Member optional : {Receiver, FullName, Fields, Methods, DocComment}) {
      bool permitted = false;
      for (Member m : allowed) permitted = permitted || m == optional;
      if (has[optional] && !permitted) return false;
    }
    return true;
  };
  const std::string& kind = record.type;
  if (kind == "package") {
    if (index != 0) return "package record not first";
    if (record.name != "package") return "package record not named \"package\"";
    if (!has[DocComment]) return "package record without documentation";
    if (record.startLine != 1 || record.endLine != 1) return "package record not on line 1";
    return only({DocComment}) ? "" : "package record with members of another kind";
  }
  if (!looksLikeIdentifier(record.name))
    return "record name \"" + record.name + "\" is no identifier";
  if (kind == "func") {
    // Also catches an absent full_name: it leaves the empty string, and the name is known to be
    // non-empty here.
    if (record.fullName != record.name) return "func full_name differs from its name";
    return only({FullName, DocComment}) ? "" : "func record with members of another kind";
  }
  if (kind == "method") {
    if (!has[Receiver]) return "method without receiver";
    // For receiver *T and name Run the text must be (*T).Run.
    if (record.fullName != "(" + record.receiver + ")." + record.name)
      return "method full_name not (receiver).name";
    return only({Receiver, FullName, DocComment}) ? ""
                                                  : "method record with members of another kind";
  }
  if (kind == "struct")
    return only({Fields, DocComment}) ? "" : "struct record with members of another kind";
  if (kind == "interface") {
    return only({Methods, DocComment}) ? "" : "interface record with members of another kind";
  }
  if (kind == "type" || kind == "var")
    return only({DocComment}) ? "" : kind + " record with members of another kind";
  return "unknown record type \"" + kind + "\"";
}

std::string lineFault(const Record& record, const Record* before,
                      const DocumentExpectations& expectations) {
  if (record.startLine < 1 || record.startLine > record.endLine ||
      record.endLine > expectations.lineCount) {
    return "lines " + std::to_string(record.startLine) + ".." + std::to_string(record.endLine) +
           " outside 1.." + std::to_string(expectations.lineCount) + " or reversed";
  }
  // An equal start is accepted, so several records may begin on one line.
  if (before != nullptr && record.startLine < before->startLine) return "records out of line order";
  if (record.type == "var" && record.startLine != record.endLine) return "var record spans lines";
  return "";
}

}  // namespace

std::string documentFault(std::string_view document, const DocumentExpectations& expectations) {
  DocumentReader reader(document);
  std::vector<Record> records;
  if (!reader.expect('[')) return reader.fault();
  if (!reader.consume(']')) {
    do {
      Record record;
      if (!reader.readRecord(record)) return reader.fault();
      records.push_back(std::move(record));
    } while (reader.consume(','));
    if (!reader.expect(']')) return reader.fault();
  }
  // Refuses even a line feed after the closing bracket.
  if (!reader.atEnd()) {
    reader.fail("bytes after the array");
    return reader.fault();
  }
  // Runs after the whole text has been parsed, so a syntax fault near the end is reported ahead of
  // a wrong record at the start. These faults name the record's index instead of a byte offset.
  for (std::size_t i = 0; i < records.size(); ++i) {
    const std::string kind = kindFault(records[i], i);
    if (!kind.empty()) return "record " + std::to_string(i) + ": " + kind;
    // Without this flag line numbers go unchecked, apart from a package record's, and lineCount is
    // ignored.
    if (expectations.physicalLines) {
      const std::string lines =
          lineFault(records[i], i > 0 ? &records[i - 1] : nullptr, expectations);
      if (!lines.empty()) return "record " + std::to_string(i) + ": " + lines;
    }
  }
  return "";
}

}  // namespace declsift::fuzz
