/*
 * Reads line directives out of comments and works out the file names they set. readLineDirective
 * strips the comment's marks, checks the prefix and then works from the right: a number after the
 * last colon, and perhaps another after the colon before it. File names go through
 * directiveFileName, which cleans them with cleanName and bases relative ones on the directory of
 * the table's own file. Offsets are carried along with each cut of the text, so that an error can
 * point at the bad number.
 */
#include "source/line_directive.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace declsift::source {
namespace {

constexpr std::string_view kPrefix = "line ";
constexpr std::uint64_t kMaxLineOrColumn = std::uint64_t{1} << 30;

// One or more decimal digits whose value fits in 64 bits.
std::optional<std::uint64_t> decimalNumber(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, so that value never wraps. With value 1844674407370955161, the
    // digit 5 still fits and gives UINT64_MAX, while 6 is refused.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// Lines and columns count from 1, so a written 0 is out of range.
bool inRange(std::uint64_t value) { return value >= 1 && value <= kMaxLineOrColumn; }

DirectiveReading invalid(Offset offset, std::string_view what, std::string_view text) {
  DirectiveReading reading;
  reading.kind = DirectiveReading::Kind::Invalid;
  reading.errorOffset = offset;
  reading.error = "invalid " + std::string(what) + " number: " + std::string(text);
  return reading;
}

}  // namespace

DirectiveReading readLineDirective(std::string_view comment, Offset start, Offset applyAt,
                                   const PositionTable& table) {
  if (comment.size() < 2) return {};
  bool block = comment[1] == '*';
  if (block) {
    if (comment.size() < 4 || !comment.ends_with("*/")) return {};
    comment.remove_suffix(2);
  } else if (comment.ends_with('\r')) {
    // A CR LF line end leaves the CR at the end of a line comment.
    comment.remove_suffix(1);
  }
  if (comment.substr(2, kPrefix.size()) != kPrefix) return {};

  std::string_view text = comment.substr(2 + kPrefix.size());
  // For "//line a.go:10:5" at offset 100, textOffset is 107, the 5 lies at 115 and the 10 at 112.
  Offset textOffset = start + 2 + static_cast<Offset>(kPrefix.size());

  // The last colon, not the first: file names may hold colons.
  std::size_t lastColon = text.rfind(':');
  if (lastColon == std::string_view::npos) return {};
  std::string_view lastText = text.substr(lastColon + 1);
  Offset lastOffset = textOffset + static_cast<Offset>(lastColon + 1);
  std::optional<std::uint64_t> last = decimalNumber(lastText);
  if (!last) return invalid(lastOffset, "line", lastText);

  std::string_view head = text.substr(0, lastColon);
  std::uint64_t line = *last;
  std::uint64_t column = 0;
  std::string_view lineText = lastText;
  Offset lineOffset = lastOffset;
  std::string_view name = head;

  std::size_t middleColon = head.rfind(':');
  if (middleColon != std::string_view::npos) {
    std::string_view middleText = head.substr(middleColon + 1);
    if (std::optional<std::uint64_t> middle = decimalNumber(middleText)) {
      if (!inRange(*last)) return invalid(lastOffset, "column", lastText);
      column = *last;
      line = *middle;
      lineText = middleText;
      lineOffset = textOffset + static_cast<Offset>(middleColon + 1);
      name = head.substr(0, middleColon);
    }
  }
  // Checks the line number of both forms; a bad column has been reported before it.
  if (!inRange(line)) return invalid(lineOffset, "line", lineText);

  DirectiveReading reading;
  reading.kind = DirectiveReading::Kind::Valid;
  reading.directive.offset = applyAt;
  reading.directive.line = static_cast<std::int64_t>(line);
  reading.directive.column = static_cast<std::int64_t>(column);
  if (!name.empty()) {
    reading.directive.fileName = directiveFileName(name, table.fileName());
  } else if (column != 0) {
    // With a column, an empty name keeps the file name in effect.
    reading.directive.fileName = table.reportedFileName(textOffset);
  }
  return reading;
}

std::string cleanName(std::string_view name) {
  bool rooted = name.starts_with('/');
  std::vector<std::string_view> elements;
  std::size_t position = 0;
  // The test is <= so that an element ending at the end of the name is handled as well; position
  // then becomes size + 1 and ends the loop.
  while (position <= name.size()) {
    std::size_t slash = name.find('/', position);
    if (slash == std::string_view::npos) slash = name.size();
    std::string_view element = name.substr(position, slash - position);
    position = slash + 1;
    if (element.empty() || element == ".") continue;
    if (element == "..") {
      // A ".." removes a real element but not another "..": "../a/../../b" becomes "../../b",
      // while "/../b" becomes "/b".
      if (!elements.empty() && elements.back() != "..") {
        elements.pop_back();
      } else if (!rooted) {
        elements.push_back(element);
      }
      continue;
    }
    elements.push_back(element);
  }

  std::string cleaned = rooted ? "/" : "";
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (i > 0) cleaned += '/';
    cleaned += elements[i];
  }
  if (cleaned.empty()) return ".";
  return cleaned;
}

std::string directiveFileName(std::string_view name, std::string_view path) {
  std::string cleaned = cleanName(name);
  std::size_t lastSlash = path.rfind('/');
  if (cleaned.starts_with('/') || lastSlash == std::string_view::npos) return cleaned;
  std::string joined(path.substr(0, lastSlash + 1));
  // This doubles the slash, which the second cleaning removes. That cleaning also resolves a
  // leading "..": "../gen/a.go" under "src/p.go" gives "gen/a.go".
  joined += '/';
  joined += cleaned;
  return cleanName(joined);
}

}  // namespace declsift::source
