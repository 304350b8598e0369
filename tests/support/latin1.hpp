// latin1.hpp -- bytes read as Latin-1: each byte becomes the character of
// that code, written in UTF-8.  What a name looks like when its UTF-8 bytes
// are taken one character each.
#pragma once

#include <string>
#include <string_view>

namespace velomir::test {

inline std::string latin1_to_utf8(std::string_view bytes) {
  std::string out;
  for (const unsigned char c : bytes) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace velomir::test
