/*
 * Turns UTF-8 text into upper or lower case, counts and decodes its characters, trims it and tests
 * single code points for being a letter or number. The loops over text step through it by the
 * length that decode_utf8_at reports, so they agree on what is well formed and move one byte past
 * anything that is not. Lower-casing decodes a character, shifts its code point through a table of
 * runs and encodes it again. Upper-casing has no full table of its own: on first use it runs the
 * lower-casing over the cased blocks and keeps the reversed pairs in a map, the only state built
 * at run time.
 */
#include "core/unicode_text.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <unordered_map>
#include <utility>

namespace dravolin {

namespace {

// The blocks whose letters have case, as far as the lower-casing knows them.
constexpr std::pair<char32_t, char32_t> CASED_BLOCKS[] = {
    {0x0041, 0x024F}, {0x0370, 0x058F}, {0x10A0, 0x10CF},
    {0x1E00, 0x1FFF}, {0x2126, 0x212B}, {0xFF21, 0xFF3A},
};

// Characters whose upper case is not the inverse of a simple lower-case mapping.
constexpr std::pair<std::string_view, std::string_view> SPECIAL_UPPER[] = {
    {"\u00DF", "SS"},     {"\u0149", "\u02BCN"}, {"\u017F", "S"},   {"\u0131", "I"},
    {"\u03C2", "\u03A3"}, {"\u00B5", "\u039C"},  {"\uFB00", "FF"},  {"\uFB01", "FI"},
    {"\uFB02", "FL"},     {"\uFB03", "FFI"},     {"\uFB04", "FFL"}, {"\uFB05", "ST"},
    {"\uFB06", "ST"},
};

// The length of the character at text[pos]; a byte that starts no valid sequence counts as one.
std::size_t sequence_length(std::string_view text, std::size_t pos) {
    char32_t ignored = 0;
    std::size_t length = decode_utf8_at(text, pos, ignored);
    // Never 0, so a loop that adds this length to its position always moves on, even over
    // malformed bytes.
    return length == 0 ? 1 : length;
}

// Lower case to upper case, derived from the program's own lower-casing so that the two always
// agree; the first upper-case letter found wins ("k" is "K", not the Kelvin sign).
std::unordered_map<std::string, std::string> build_upper_map() {
    std::unordered_map<std::string, std::string> upper;
    for (auto [first, last] : CASED_BLOCKS) {
        // Both ends of a block are included. Code points that are unassigned or already lower case
        // come back unchanged and add no entry.
        for (char32_t c = first; c <= last; ++c) {
            std::string letter = utf8_from_code_point(c);
            std::string lower = to_lower_unicode(letter);
            // emplace leaves an existing key alone, which is what makes the first letter win:
            // U+004B claims "k" long before U+212A is reached. The order of CASED_BLOCKS therefore
            // matters.
            if (lower != letter) upper.emplace(std::move(lower), std::move(letter));
        }
    }
    // Runs after the loop and overwrites, because the loop may have filled the same key: in the
    // table below U+1E9E lowers to U+00DF, so "ß" would otherwise give the single letter U+1E9E
    // instead of "SS".
    for (auto [lower, upper_form] : SPECIAL_UPPER) {
        upper.insert_or_assign(std::string(lower), std::string(upper_form));
    }
    return upper;
}

// The map is built once, on the first call, and the language makes concurrent first calls wait for
// it. Building it calls to_lower_unicode, so the lower-casing must not use this map: it would
// re-enter its own initialisation.
const std::unordered_map<std::string, std::string>& upper_map() {
    // Never destroyed: listener threads still name keys while the process exits.
    static const auto& map = *new std::unordered_map<std::string, std::string>(build_upper_map());
    return map;
}

// Both ends belong to the range.
struct CodePointRange {
    char32_t first;
    char32_t last;
};

// The rows must be in ascending order and must not overlap, since is_letter_or_number finds its
// one candidate by binary search.
constexpr CodePointRange LETTER_NUMBER_RANGES[] = {
#include "core/unicode_letter_number.inc"
};

#ifndef _WIN32
// Runs of upper-case code points with the offset to their lower-case forms. In an alternating
// run only every second code point, starting at `first`, is upper case (the pairs of the Latin
// Extended, Greek and Cyrillic blocks). Covers Latin (Basic, Latin-1, Extended-A and -B,
// Extended Additional), Greek and Coptic, Greek Extended, Cyrillic with its Supplement,
// Armenian, Georgian, the Ohm/Kelvin/Angstrom signs and fullwidth Latin; the single-code-point
// mappings of Unicode 14, with U+0130 mapped to plain "i".
struct LowerRun {
    char32_t first;
    char32_t last;
    // Signed, because some lower-case forms lie below their capitals: U+0178 is 376, and 376 - 121
    // = 255, which is U+00FF.
    std::int32_t delta;
    // Every second is counted from `first`, not by even value: the run at U+0139 has its capitals
    // on odd code points, the one at U+0100 on even ones.
    bool alternate;
};

// Keep the rows sorted by `first` and free of overlaps when adding one; the lookup examines a
// single run for each code point.
constexpr LowerRun LOWER_RUNS[] = {
    {0x0041, 0x005A, 32, false},    {0x00C0, 0x00D6, 32, false},    {0x00D8, 0x00DE, 32, false},
    {0x0100, 0x012E, 1, true},      {0x0130, 0x0130, -199, false},  {0x0132, 0x0136, 1, true},
    {0x0139, 0x0147, 1, true},      {0x014A, 0x0176, 1, true},      {0x0178, 0x0178, -121, false},
    {0x0179, 0x017D, 1, true},      {0x0181, 0x0181, 210, false},   {0x0182, 0x0184, 1, true},
    {0x0186, 0x0186, 206, false},   {0x0187, 0x0187, 1, false},     {0x0189, 0x018A, 205, false},
    {0x018B, 0x018B, 1, false},     {0x018E, 0x018E, 79, false},    {0x018F, 0x018F, 202, false},
    {0x0190, 0x0190, 203, false},   {0x0191, 0x0191, 1, false},     {0x0193, 0x0193, 205, false},
    {0x0194, 0x0194, 207, false},   {0x0196, 0x0196, 211, false},   {0x0197, 0x0197, 209, false},
    {0x0198, 0x0198, 1, false},     {0x019C, 0x019C, 211, false},   {0x019D, 0x019D, 213, false},
    {0x019F, 0x019F, 214, false},   {0x01A0, 0x01A4, 1, true},      {0x01A6, 0x01A6, 218, false},
    {0x01A7, 0x01A7, 1, false},     {0x01A9, 0x01A9, 218, false},   {0x01AC, 0x01AC, 1, false},
    {0x01AE, 0x01AE, 218, false},   {0x01AF, 0x01AF, 1, false},     {0x01B1, 0x01B2, 217, false},
    {0x01B3, 0x01B5, 1, true},      {0x01B7, 0x01B7, 219, false},   {0x01B8, 0x01B8, 1, false},
    {0x01BC, 0x01BC, 1, false},     {0x01C4, 0x01C4, 2, false},     {0x01C5, 0x01C5, 1, false},
    {0x01C7, 0x01C7, 2, false},     {0x01C8, 0x01C8, 1, false},     {0x01CA, 0x01CA, 2, false},
    {0x01CB, 0x01DB, 1, true},      {0x01DE, 0x01EE, 1, true},      {0x01F1, 0x01F1, 2, false},
    {0x01F2, 0x01F4, 1, true},      {0x01F6, 0x01F6, -97, false},   {0x01F7, 0x01F7, -56, false},
    {0x01F8, 0x021E, 1, true},      {0x0220, 0x0220, -130, false},  {0x0222, 0x0232, 1, true},
    {0x023A, 0x023A, 10795, false}, {0x023B, 0x023B, 1, false},     {0x023D, 0x023D, -163, false},
    {0x023E, 0x023E, 10792, false}, {0x0241, 0x0241, 1, false},     {0x0243, 0x0243, -195, false},
    {0x0244, 0x0244, 69, false},    {0x0245, 0x0245, 71, false},    {0x0246, 0x024E, 1, true},
    {0x0370, 0x0372, 1, true},      {0x0376, 0x0376, 1, false},     {0x037F, 0x037F, 116, false},
    {0x0386, 0x0386, 38, false},    {0x0388, 0x038A, 37, false},    {0x038C, 0x038C, 64, false},
    {0x038E, 0x038F, 63, false},    {0x0391, 0x03A1, 32, false},    {0x03A3, 0x03AB, 32, false},
    {0x03CF, 0x03CF, 8, false},     {0x03D8, 0x03EE, 1, true},      {0x03F4, 0x03F4, -60, false},
    {0x03F7, 0x03F7, 1, false},     {0x03F9, 0x03F9, -7, false},    {0x03FA, 0x03FA, 1, false},
    {0x03FD, 0x03FF, -130, false},  {0x0400, 0x040F, 80, false},    {0x0410, 0x042F, 32, false},
    {0x0460, 0x0480, 1, true},      {0x048A, 0x04BE, 1, true},      {0x04C0, 0x04C0, 15, false},
    {0x04C1, 0x04CD, 1, true},      {0x04D0, 0x052E, 1, true},      {0x0531, 0x0556, 48, false},
    {0x10A0, 0x10C5, 7264, false},  {0x10C7, 0x10C7, 7264, false},  {0x10CD, 0x10CD, 7264, false},
    {0x1E00, 0x1E94, 1, true},      {0x1E9E, 0x1E9E, -7615, false}, {0x1EA0, 0x1EFE, 1, true},
    {0x1F08, 0x1F0F, -8, false},    {0x1F18, 0x1F1D, -8, false},    {0x1F28, 0x1F2F, -8, false},
    {0x1F38, 0x1F3F, -8, false},    {0x1F48, 0x1F4D, -8, false},    {0x1F59, 0x1F59, -8, false},
    {0x1F5B, 0x1F5B, -8, false},    {0x1F5D, 0x1F5D, -8, false},    {0x1F5F, 0x1F5F, -8, false},
    {0x1F68, 0x1F6F, -8, false},    {0x1F88, 0x1F8F, -8, false},    {0x1F98, 0x1F9F, -8, false},
    {0x1FA8, 0x1FAF, -8, false},    {0x1FB8, 0x1FB9, -8, false},    {0x1FBA, 0x1FBB, -74, false},
    {0x1FBC, 0x1FBC, -9, false},    {0x1FC8, 0x1FCB, -86, false},   {0x1FCC, 0x1FCC, -9, false},
    {0x1FD8, 0x1FD9, -8, false},    {0x1FDA, 0x1FDB, -100, false},  {0x1FE8, 0x1FE9, -8, false},
    {0x1FEA, 0x1FEB, -112, false},  {0x1FEC, 0x1FEC, -7, false},    {0x1FF8, 0x1FF9, -128, false},
    {0x1FFA, 0x1FFB, -126, false},  {0x1FFC, 0x1FFC, -9, false},    {0x2126, 0x2126, -7517, false},
    {0x212A, 0x212A, -8383, false}, {0x212B, 0x212B, -8262, false}, {0xFF21, 0xFF3A, 32, false},
};

char32_t lower_code_point(char32_t c) {
    // The runs are sorted and disjoint: find the last run that starts at or before c.
    auto next =
        std::upper_bound(std::begin(LOWER_RUNS), std::end(LOWER_RUNS), c,
                         [](char32_t value, const LowerRun& run) { return value < run.first; });
    // c lies below U+0041, a digit for example, so there is no earlier run to step back to.
    if (next == std::begin(LOWER_RUNS)) return c;
    const LowerRun& run = *(next - 1);
    // c falls in a gap between runs: U+00D7 finds the run U+00C0 to U+00D6, ends past it and stays
    // as it is.
    if (c > run.last) return c;
    // In an alternating run the odd offsets are the lower-case partners: U+0100 becomes U+0101,
    // while U+0101 has offset 1 and is kept.
    if (run.alternate && (c - run.first) % 2 != 0) return c;
    return static_cast<char32_t>(static_cast<std::int32_t>(c) + run.delta);
}

#endif

}  // namespace

std::string to_upper_unicode(std::string_view text) {
    const auto& map = upper_map();
    std::string out;
    // Only a first estimate, as a replacement can be longer: U+0149 takes two bytes, its upper
    // form three.
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t length = sequence_length(text, pos);
        std::string character(text.substr(pos, length));
        // A malformed byte is looked up alone and finds nothing, since it is 0x80 or above and the
        // keys are whole UTF-8 characters; it is copied unchanged.
        auto it = map.find(character);
        out += it == map.end() ? character : it->second;
        pos += length;
    }
    return out;
}

std::size_t count_characters(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size(); pos += sequence_length(text, pos)) ++count;
    return count;
}

// Picks the length from the size of the value alone and does not reject surrogates or values above
// U+10FFFF. The callers here pass code points from the cased blocks or ones that decode_utf8_at
// accepted, after lower-casing.
std::string utf8_from_code_point(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        // The lead byte carries the high bits and each following byte six more: U+00DF gives 0xC0
        // | 3 and 0x80 | 0x1F, the bytes C3 9F.
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    return out;
}

// `pos` must be inside the text, as the lead byte is read before any length check. `out` is
// written only on success.
std::size_t decode_utf8_at(std::string_view text, std::size_t pos, char32_t& out) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(pos);
    // C0 and C1 could only begin overlong forms of ASCII, and F5 upwards only values above
    // U+10FFFF, so they count as no lead byte, like the continuation bytes 80 to BF.
    std::size_t length = lead < 0x80                    ? 1
                         : lead >= 0xC2 && lead <= 0xDF ? 2
                         : lead >= 0xE0 && lead <= 0xEF ? 3
                         : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                        : 0;
    if (length == 0 || pos + length > text.size()) return 0;
    // Indexed by sequence length; strips the length marker from the lead byte. For E2 84 AA the
    // value goes 0x2, 0x84, 0x212A.
    static constexpr std::array<unsigned char, 5> LEAD_MASK{0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t value = lead & LEAD_MASK[length];
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80) return 0;
        value = (value << 6) | (byte(pos + i) & 0x3F);
    }
    // The smallest value that needs each length. It catches overlong forms the lead byte lets
    // through: E0 80 80 decodes to 0, below 0x800.
    static constexpr std::array<char32_t, 5> SMALLEST{0, 0, 0x80, 0x800, 0x10000};
    bool surrogate = value >= 0xD800 && value <= 0xDFFF;
    // The upper limit is still needed for lead byte F4: F4 90 80 80 gives 0x110000.
    if (value < SMALLEST[length] || surrogate || value > 0x10FFFF) return 0;
    out = value;
    return length;
}

std::u32string decode_utf8(std::string_view text) {
    std::u32string result;
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t code_point = 0;
        std::size_t length = decode_utf8_at(text, pos, code_point);
        if (length > 0) result.push_back(code_point);
        // After a failure only one byte is skipped, so a good character right behind a cut-off one
        // survives: E2 84 41 yields just "A", where count_characters counts 3.
        pos += length > 0 ? length : 1;
    }
    return result;
}

// The result is a view into the caller's text and is valid only as long as that text is.
std::string_view trim_blanks(std::string_view text) {
    constexpr std::string_view BLANKS = " \t\n\r\f\v";
    auto first = text.find_first_not_of(BLANKS);
    // Empty or all-blank text ends here; substr would throw if given npos as its start.
    if (first == std::string_view::npos) return {};
    // For " ab\n" the first kept index is 1 and the last is 2, so the length is 2 - 1 + 1 = 2.
    return text.substr(first, text.find_last_not_of(BLANKS) - first + 1);
}

bool is_letter_or_number(char32_t code_point) {
    // The first range that ends at or after the code point is the only one that can hold it.
    const auto* range = std::lower_bound(
        std::begin(LETTER_NUMBER_RANGES), std::end(LETTER_NUMBER_RANGES), code_point,
        [](const CodePointRange& r, char32_t cp) { return r.last < cp; });
    // A code point past the last range finds no range; one in a gap finds the next range, which
    // starts above it. Both are false.
    return range != std::end(LETTER_NUMBER_RANGES) && range->first <= code_point;
}

// Windows lower-cases with LCMapStringEx instead (platform/win32/unicode_case.cpp).
#ifndef _WIN32
std::string to_lower_unicode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        char32_t c = 0;
        std::size_t length = decode_utf8_at(text, pos, c);
        if (length == 0) {
            // The byte is copied rather than decoded, so malformed input passes through unchanged
            // and the bytes after it are tried afresh.
            out.push_back(text[pos]);
            pos += 1;
            continue;
        }
        // Encoded anew because the length can change: U+212A takes three bytes and its "k" one,
        // while U+023A grows from two bytes to three.
        out += utf8_from_code_point(lower_code_point(c));
        pos += length;
    }
    return out;
}

#endif

}  // namespace dravolin
