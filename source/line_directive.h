#pragma once

#include <string>
#include <string_view>

#include "source/position_table.h"

namespace declsift::source {

// What a comment that may carry a line directive turned out to hold.
struct DirectiveReading {
  enum class Kind {
    None,     // no directive: nothing to record, nothing to report
    Invalid,  // a directive with a bad number: report `error` at `errorOffset`
    Valid,    // record `directive`
  };
  Kind kind = Kind::None;
  LineDirective directive;
  Offset errorOffset = 0;
  std::string error;
};

// Reads the line directive that `comment` may hold. `comment` is the comment
// as the file holds it, starting at offset `start`: a line comment without
// its line feed, or a block comment with its closing "*/". The caller has
// already decided that it qualifies (a line comment at the start of a line,
// or a closed block comment). `applyAt` is the offset just after the comment
// (after its line feed, for a line comment). `table` gives the file name in
// effect so far and the path that relative names are based on.
DirectiveReading readLineDirective(std::string_view comment, Offset start, Offset applyAt,
                                   const PositionTable& table);

// Lexical cleaning of a slash-separated name: runs of slashes become one,
// "." elements go, ".." goes together with the element before it (at the
// start of a relative name it stays, after the root it goes), a trailing
// slash goes, and an empty result is ".".
std::string cleanName(std::string_view name);

// A directive's non-empty file name, cleaned, and placed in the directory of
// `path` unless it begins with a slash.
std::string directiveFileName(std::string_view name, std::string_view path);

}  // namespace declsift::source
