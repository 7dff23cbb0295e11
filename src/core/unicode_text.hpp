#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dravolin {

// Upper-cases UTF-8 text by the full Unicode mapping, so one character may become several
// ("ß" becomes "SS"). Bytes that are not valid UTF-8 are kept as they are.
std::string to_upper_unicode(std::string_view text);

// The number of characters (code points) in UTF-8 text; a byte that starts no valid sequence
// counts as one.
std::size_t count_characters(std::string_view text);

// One code point in UTF-8.
std::string utf8_from_code_point(char32_t c);

}  // namespace dravolin
