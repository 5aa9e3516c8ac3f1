#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "source/position_table.h"

namespace declsift::syntax {

using source::Offset;

// The parse errors of one file. Only the rendering of the sorted list is
// ever printed (its first error and the count of the others), so the list
// keeps the first error in sort order and a count instead of every message:
// a file with a million lexical errors costs no more than one with two.
class ErrorList {
 public:
  enum class Verdict { Added, Discarded, Stop };

  explicit ErrorList(const source::PositionTable& table) : table_(table) {}

  // Lexical errors, and errors that must never be dropped, are always added.
  void addAlways(Offset offset, std::string_view message);

  // A syntax error on the reported line of the error added last is
  // discarded; with more than ten errors already the parse must stop.
  Verdict addSyntax(Offset offset, std::string_view message);

  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }

  // "first error" or "first error (and N more errors)"; empty when there is
  // no error.
  std::string render() const;

  // The parts of the first error in sort order, for callers that report
  // them one by one; meaningful only when the list is not empty.
  const source::ReportedPosition& firstPosition() const { return firstPosition_; }
  const std::string& firstMessage() const { return firstMessage_; }

 private:
  void add(source::ReportedPosition position, std::string_view message);

  const source::PositionTable& table_;
  std::size_t count_ = 0;
  std::int64_t lastLine_ = 0;
  source::ReportedPosition firstPosition_;
  std::string firstMessage_;
};

}  // namespace declsift::syntax
