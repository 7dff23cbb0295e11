#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The program's one home for Unicode text: UTF-8 decoding and encoding, case mapping, trimming
// and the letter/number classes. Lower-casing is the platform's: a table of the program's own
// (platform/x11/unicode_case.cpp), or Windows' own service (platform/win32/unicode_case.cpp).
namespace dravolin {

// Lower-cases UTF-8 text by the Unicode simple case mapping, not by ASCII alone, so that window
// titles in any script compare without regard to case. Bytes that are not valid UTF-8 are kept
// as they are.
std::string to_lower_unicode(std::string_view text);

// Upper-cases UTF-8 text by the full Unicode mapping, so one character may become several
// ("ß" becomes "SS"). Bytes that are not valid UTF-8 are kept as they are.
std::string to_upper_unicode(std::string_view text);

// The number of characters (code points) in UTF-8 text; a byte that starts no valid sequence
// counts as one.
std::size_t count_characters(std::string_view text);

// One code point in UTF-8.
std::string utf8_from_code_point(char32_t c);

// Decodes the UTF-8 sequence that starts at text[pos] into `out`; returns its length, or 0 when
// it is not well-formed (stray continuation byte, overlong form, surrogate, value above
// U+10FFFF, cut-off sequence).
std::size_t decode_utf8_at(std::string_view text, std::size_t pos, char32_t& out);

// Decodes UTF-8 text; bytes that do not form a well-formed sequence are dropped one by one.
std::u32string decode_utf8(std::string_view text);

// The text without blanks (space, tab, line breaks) at either end.
std::string_view trim_blanks(std::string_view text);

// true for the code points of the Unicode general categories L (letters) and N (numbers).
bool is_letter_or_number(char32_t code_point);

}  // namespace dravolin
