#include "core/text/unicode_text.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>

// Lower-casing by the program's own table; Windows maps case with its own service instead
// (platform/win32/unicode_case.cpp).
namespace dravolin {

namespace {

// Runs of upper-case code points with the offset to their lower-case forms. In an alternating
// run only every second code point, starting at `first`, is upper case (the pairs of the Latin
// Extended, Greek and Cyrillic blocks). Covers Latin (Basic, Latin-1, Extended-A and -B,
// Extended Additional), Greek and Coptic, Greek Extended, Cyrillic with its Supplement,
// Armenian, Georgian, the Ohm/Kelvin/Angstrom signs and fullwidth Latin; the single-code-point
// mappings of Unicode 14, with U+0130 mapped to plain "i".
struct LowerRun {
    char32_t first;
    char32_t last;
    std::int32_t delta;
    bool alternate;
};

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
    if (next == std::begin(LOWER_RUNS)) return c;
    const LowerRun& run = *(next - 1);
    if (c > run.last) return c;
    if (run.alternate && (c - run.first) % 2 != 0) return c;
    return static_cast<char32_t>(static_cast<std::int32_t>(c) + run.delta);
}

}  // namespace

std::string to_lower_unicode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        char32_t c = 0;
        std::size_t length = decode_utf8_at(text, pos, c);
        if (length == 0) {
            out.push_back(text[pos]);
            pos += 1;
            continue;
        }
        out += utf8_from_code_point(lower_code_point(c));
        pos += length;
    }
    return out;
}

}  // namespace dravolin
