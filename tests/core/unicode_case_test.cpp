#include "core/text/unicode_text.hpp"

#include <gtest/gtest.h>

#include <string>

using dravolin::to_lower_unicode;

namespace {

struct Case {
    const char* input;
    const char* expected;
};

// The same expectations hold for the table on Linux and for LCMapStringEx on Windows.
const Case CASES[] = {
    {"", ""},
    {"Diablo IV - Launcher 2024", "diablo iv - launcher 2024"},
    {"ÀÉÎÕÜ ÇÑ Ø Þ", "àéîõü çñ ø þ"},                    // Latin-1
    {"×÷ ß", "×÷ ß"},                                    // no case
    {"ŁÓDŹ ŚWIĘTOKRZYSKIE Ÿ", "łódź świętokrzyskie ÿ"},  // Extended-A, Ÿ maps outside its block
    {"ȘTEFAN ȚEPEȘ", "ștefan țepeș"},                    // Extended-B (Romanian)
    {"ΑΘΉΝΑ ΟΔΥΣΣΕΎΣ Ω", "αθήνα οδυσσεύσ ω"},            // Greek with tonos; no final-sigma context
    {"ДИАБЛО Ёлка ЇЖАК Ґ", "диабло ёлка їжак ґ"},        // Cyrillic incl. Ukrainian
    {"ĦELLO Ǆ Ǉ", "ħello ǆ ǉ"},
    {"ẠẤ Ỳ", "ạấ ỳ"},  // Latin Extended Additional (Vietnamese)
    {"日本語 タイトル", "日本語 タイトル"},
    {"already lower", "already lower"},
};

}  // namespace

TEST(UnicodeLower, MapsLatinGreekAndCyrillicLetters) {
    for (const Case& c : CASES) {
        EXPECT_EQ(to_lower_unicode(c.input), c.expected) << "input: " << c.input;
    }
}

// Window titles and typed text are normally valid UTF-8; a stray byte must not swallow or
// garble its neighbours.
TEST(UnicodeLower, KeepsBytesThatAreNotUtf8) {
    EXPECT_EQ(to_lower_unicode("A\xff"
                               "B\xc3"),
              "a\xff"
              "b\xc3");
    EXPECT_EQ(to_lower_unicode("\xc0\x81Z"), "\xc0\x81z");  // overlong form
}
