/*
 * Turns offsets into reported positions and passes each error that is kept to add(), which updates
 * the count, the line of the latest error and the smallest error so far; render() builds its text
 * from these.
 */
#include "syntax/error_list.h"

#include <tuple>

namespace declsift::syntax {

void ErrorList::addAlways(Offset offset, std::string_view message) {
  add(table_.reportedPosition(offset), message);
}

ErrorList::Verdict ErrorList::addSyntax(Offset offset, std::string_view message) {
  source::ReportedPosition position = table_.reportedPosition(offset);
  if (count_ > 0 && position.line == lastLine_) return Verdict::Discarded;
  // Errors from addAlways() count here too: with 11 recorded, a syntax error on a new line gets
  // Stop.
  if (count_ > 10) return Verdict::Stop;
  add(std::move(position), message);
  return Verdict::Added;
}

void ErrorList::add(source::ReportedPosition position, std::string_view message) {
  // Set for every error added, smallest or not, because addSyntax() compares with the latest one.
  lastLine_ = position.line;
  const std::string_view firstMessage = firstMessage_;
  bool first = count_ == 0 ||
               std::tie(position.fileName, position.line, position.column, message) <
                   std::tie(firstPosition_.fileName, firstPosition_.line, firstPosition_.column,
                            firstMessage);
  ++count_;
  if (first) {
    firstPosition_ = std::move(position);
    firstMessage_ = message;
  }
}

std::string ErrorList::render() const {
  if (count_ == 0) return {};
  std::string text;
  if (!firstPosition_.fileName.empty() || firstPosition_.line != 0) {
    text = source::positionText(firstPosition_) + ": ";
  }
  text += firstMessage_;
  if (count_ > 1) {
    text += " (and " + std::to_string(count_ - 1) + " more errors)";
  }
  return text;
}

}  // namespace declsift::syntax
