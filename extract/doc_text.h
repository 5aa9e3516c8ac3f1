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

 private:
  void addLine(std::string_view line);
  void addSplitAtLineFeeds(std::string_view content);

  std::string text_;
  bool started_ = false;
  bool emptyPending_ = false;
};

std::string documentationText(std::span<const std::string> commentTexts);

}  // namespace declsift::extract
