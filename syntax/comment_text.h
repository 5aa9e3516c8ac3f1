#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace declsift::syntax {

// `comment` is a comment as the file holds it, from "//" or "/*" on. Go
// drops its carriage returns: all of them from a line comment; from a block
// comment all but one that would otherwise bring a "*" and a "/" together
// after the opening "/*" and so close the comment early.
std::size_t strippedCommentLength(std::string_view comment);
std::string strippedComment(std::string_view comment);

}  // namespace declsift::syntax
