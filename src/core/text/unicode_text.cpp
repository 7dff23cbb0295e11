#include "core/text/unicode_text.hpp"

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
    return length == 0 ? 1 : length;
}

// Lower case to upper case, derived from the program's own lower-casing so that the two always
// agree; the first upper-case letter found wins ("k" is "K", not the Kelvin sign).
std::unordered_map<std::string, std::string> build_upper_map() {
    std::unordered_map<std::string, std::string> upper;
    for (auto [first, last] : CASED_BLOCKS) {
        for (char32_t c = first; c <= last; ++c) {
            std::string letter = utf8_from_code_point(c);
            std::string lower = to_lower_unicode(letter);
            if (lower != letter) upper.emplace(std::move(lower), std::move(letter));
        }
    }
    for (auto [lower, upper_form] : SPECIAL_UPPER) {
        upper.insert_or_assign(std::string(lower), std::string(upper_form));
    }
    return upper;
}

const std::unordered_map<std::string, std::string>& upper_map() {
    // Never destroyed: listener threads still name keys while the process exits.
    static const auto& map = *new std::unordered_map<std::string, std::string>(build_upper_map());
    return map;
}

struct CodePointRange {
    char32_t first;
    char32_t last;
};

constexpr CodePointRange LETTER_NUMBER_RANGES[] = {
#include "core/text/unicode_letter_number.inc"
};

}  // namespace

std::string to_upper_unicode(std::string_view text) {
    const auto& map = upper_map();
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t length = sequence_length(text, pos);
        std::string character(text.substr(pos, length));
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

std::string utf8_from_code_point(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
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

std::size_t decode_utf8_at(std::string_view text, std::size_t pos, char32_t& out) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(pos);
    std::size_t length = lead < 0x80                    ? 1
                         : lead >= 0xC2 && lead <= 0xDF ? 2
                         : lead >= 0xE0 && lead <= 0xEF ? 3
                         : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                        : 0;
    if (length == 0 || pos + length > text.size()) return 0;
    static constexpr std::array<unsigned char, 5> LEAD_MASK{0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t value = lead & LEAD_MASK[length];
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80) return 0;
        value = (value << 6) | (byte(pos + i) & 0x3F);
    }
    static constexpr std::array<char32_t, 5> SMALLEST{0, 0, 0x80, 0x800, 0x10000};
    bool surrogate = value >= 0xD800 && value <= 0xDFFF;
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
        pos += length > 0 ? length : 1;
    }
    return result;
}

std::string_view trim_blanks(std::string_view text) {
    constexpr std::string_view BLANKS = " \t\n\r\f\v";
    auto first = text.find_first_not_of(BLANKS);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(BLANKS) - first + 1);
}

bool is_letter_or_number(char32_t code_point) {
    // The first range that ends at or after the code point is the only one that can hold it.
    const auto* range = std::lower_bound(
        std::begin(LETTER_NUMBER_RANGES), std::end(LETTER_NUMBER_RANGES), code_point,
        [](const CodePointRange& r, char32_t cp) { return r.last < cp; });
    return range != std::end(LETTER_NUMBER_RANGES) && range->first <= code_point;
}

// Windows lower-cases with LCMapStringEx instead (platform/win32/unicode_case.cpp).

}  // namespace dravolin
