#include "utils/unicode.hpp"

#include <algorithm>

namespace dravolin {

namespace {

struct CodePointRange {
    char32_t first;
    char32_t last;
};

constexpr CodePointRange LETTER_NUMBER_RANGES[] = {
#include "utils/unicode_letter_number.inc"
};

}  // namespace

bool is_letter_or_number(char32_t code_point) {
    // The first range that ends at or after the code point is the only one that can hold it.
    const auto* range = std::lower_bound(
        std::begin(LETTER_NUMBER_RANGES), std::end(LETTER_NUMBER_RANGES), code_point,
        [](const CodePointRange& r, char32_t cp) { return r.last < cp; });
    return range != std::end(LETTER_NUMBER_RANGES) && range->first <= code_point;
}

}  // namespace dravolin
