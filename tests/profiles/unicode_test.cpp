#include "core/text/unicode_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text/unicode_text.hpp"

namespace {

using dravolin::decode_utf8;
using dravolin::is_letter_or_number;

TEST(Unicode, LettersAndNumbersOfEveryScript) {
    const std::vector<char32_t> kept{
        U'a',    U'Z',    U'0', U'9',
        0x00E9,            // é
        0x00B2,            // superscript two (No)
        0x03A9,            // Greek capital omega
        0x042F,            // Cyrillic capital ya
        0x05D0,            // Hebrew alef
        0x0663,            // Arabic-Indic digit three (Nd)
        0x0967,            // Devanagari digit one
        0x216B,            // Roman numeral twelve (Nl)
        0x4E2D,            // CJK ideograph, inside a range given by its ends
        0xAC00,            // first Hangul syllable
        0x20000, 0x3134A,  // CJK extension B start, extension G end
    };
    const std::vector<char32_t> dropped{
        U' ',    U'-',     U'_',   U'.',   U'/',   U'\\',
        U'!',    U'$',     0x0000, 0x007F, 0x00A0,  // no-break space
        0x0300,                                     // combining grave accent (Mn)
        0x20AC,                                     // euro sign (Sc)
        0x2014,                                     // em dash
        0x1F600,                                    // emoji
        0x0378,                                     // unassigned
        0xD800,  0x110000,
    };
    for (char32_t cp : kept)
        EXPECT_TRUE(is_letter_or_number(cp)) << std::hex << static_cast<unsigned>(cp);
    for (char32_t cp : dropped)
        EXPECT_FALSE(is_letter_or_number(cp)) << std::hex << static_cast<unsigned>(cp);
}

TEST(Unicode, DecodingDropsEveryMalformedByte) {
    struct Case {
        std::string text;
        std::u32string decoded;
    };
    const std::vector<Case> cases{
        {"a\xC3\xAB\xE2\x82\xAC\xF0\x9F\x98\x80", U"a\u00EB\u20AC\U0001F600"},
        {"a\x80z", U"az"},              // stray continuation byte
        {"\xC0\xAF\xE0\x80\xAF", U""},  // overlong forms
        {"\xED\xA0\x80x", U"x"},        // a UTF-16 surrogate
        {"\xF4\x90\x80\x80", U""},      // above U+10FFFF
        {"x\xE2\x82", U"x"},            // cut off at the end
        {"\xE2\x82x", U"x"},            // cut off in the middle
        {"\xFF\xFE", U""},
    };
    for (const auto& c : cases) EXPECT_EQ(decode_utf8(c.text), c.decoded) << c.text;
}

TEST(Unicode, DecodingReadsEverySequenceLength) {
    for (char32_t cp : {0x0, 0x7F, 0x80, 0x7FF, 0x800, 0xFFFF, 0x10000, 0x10FFFF}) {
        EXPECT_EQ(decode_utf8(dravolin::utf8_from_code_point(cp)), std::u32string(1, cp))
            << std::hex << static_cast<unsigned>(cp);
    }
}

}  // namespace
