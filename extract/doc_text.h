#pragma once

#include <span>
#include <string>
#include <string_view>

namespace declsift::extract {

// Whether a line comment's text after "//" is a tool directive such as
// "go:generate x", "nolint:errcheck" or "line 12"; those never show up in
// documentation.
bool isCommentDirective(std::string_view afterMarker);

// Builds the documentation text of a group from its comments in order,
// each given as its text with markers and with carriage returns already
// removed.
class DocumentationBuilder {
 public:
  void addComment(std::string_view text);
  std::string finish();
  // The same text, put into `text`; the builder keeps the memory that
  // `text` had for the next group, so that a file's groups, built one after
  // another into one string, allocate only while the longest grows.
  void finishInto(std::string& text);

 private:
  void addLine(std::string_view line);
  void addSplitAtLineFeeds(std::string_view content);

  std::string text_;
  bool started_ = false;
  bool emptyPending_ = false;
};

std::string documentationText(std::span<const std::string> commentTexts);

}  // namespace declsift::extract
