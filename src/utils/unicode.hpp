#pragma once

#include <string>
#include <string_view>

namespace dravolin {

// Decodes UTF-8 text; bytes that do not form a well-formed sequence (stray continuation bytes,
// overlong forms, surrogates, values above U+10FFFF, cut-off sequences) are dropped one by one.
std::u32string decode_utf8(std::string_view text);

// true for the code points of the Unicode general categories L (letters) and N (numbers).
bool is_letter_or_number(char32_t code_point);

}  // namespace dravolin
