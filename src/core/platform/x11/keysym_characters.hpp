#pragma once

#include <optional>

namespace dravolin::x11 {

// The character a keysym stands for: Latin-1 keysyms are their own code points, 0x01000000 plus
// a code point is the Unicode range, and the older national blocks (Latin-2 to -9, Cyrillic,
// Greek, Arabic, Hebrew, Thai, Korean, ...) come from the X.Org keysym list. Nothing for keysyms
// that are not characters (function keys, modifiers, keypad keys).
std::optional<char32_t> keysym_code_point(unsigned long keysym);

}  // namespace dravolin::x11
