#include "utils/unicode.hpp"

#include <algorithm>
#include <array>

namespace dravolin {

namespace {

struct CodePointRange {
    char32_t first;
    char32_t last;
};

constexpr CodePointRange LETTER_NUMBER_RANGES[] = {
#include "utils/unicode_letter_number.inc"
};

// The length of the sequence that starts with `lead`;
// 0 for a byte that cannot start one.
int sequence_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

bool is_continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Decodes the sequence at the start of `text`; 0 bytes used when it is not well-formed.
std::size_t decode_one(std::string_view text, char32_t& code_point) {
    const auto lead = static_cast<unsigned char>(text[0]);
    const int length = sequence_length(lead);
    if (length == 0 || text.size() < static_cast<std::size_t>(length)) return 0;
    static constexpr std::array<unsigned char, 5> LEAD_MASK{0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t value = lead & LEAD_MASK[length];
    for (int i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (!is_continuation(byte)) return 0;
        value = (value << 6) | (byte & 0x3F);
    }
    static constexpr std::array<char32_t, 5> SMALLEST{0, 0, 0x80, 0x800, 0x10000};
    const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
    if (value < SMALLEST[length] || surrogate || value > 0x10FFFF) return 0;
    code_point = value;
    return static_cast<std::size_t>(length);
}

}  // namespace

std::u32string decode_utf8(std::string_view text) {
    std::u32string result;
    while (!text.empty()) {
        char32_t code_point = 0;
        const std::size_t used = decode_one(text, code_point);
        if (used > 0) result.push_back(code_point);
        text.remove_prefix(used > 0 ? used : 1);
    }
    return result;
}

bool is_letter_or_number(char32_t code_point) {
    // The first range that ends at or after the code point is the only one that can hold it.
    const auto* range = std::lower_bound(
        std::begin(LETTER_NUMBER_RANGES), std::end(LETTER_NUMBER_RANGES), code_point,
        [](const CodePointRange& r, char32_t cp) { return r.last < cp; });
    return range != std::end(LETTER_NUMBER_RANGES) && range->first <= code_point;
}

}  // namespace dravolin
