#pragma once

#include <cstddef>
#include <string_view>

namespace declsift::extract {

// A character decoded from UTF-8; `length` is 0 when the bytes do not form
// a well-formed sequence (then `codePoint` is meaningless).
struct DecodedCharacter {
  char32_t codePoint = 0;
  std::size_t length = 0;
};

// The character at the start of `text`, well-formed as Unicode defines it:
// no overlong form, no surrogate, nothing above U+10FFFF, nothing cut short.
DecodedCharacter decodeFirstCharacter(std::string_view text);

// The character that ends `text`; length 0 when its last bytes are not the
// end of a well-formed sequence.
DecodedCharacter decodeLastCharacter(std::string_view text);

// Unicode's White_Space property.
bool isUnicodeWhiteSpace(char32_t codePoint);

}  // namespace declsift::extract
