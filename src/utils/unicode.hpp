#pragma once

#include "core/unicode_text.hpp"

namespace dravolin {

// true for the code points of the Unicode general categories L (letters) and N (numbers).
bool is_letter_or_number(char32_t code_point);

}  // namespace dravolin
