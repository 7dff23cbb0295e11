#include "core/text/unicode_text.hpp"

#include <windows.h>

#include <algorithm>

#include "core/platform/win32/utf16.hpp"

namespace dravolin {

namespace {

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    });
    return out;
}

std::optional<std::wstring> lower_utf16(const std::wstring& wide) {
    int size = static_cast<int>(wide.size());
    int lower_size = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, wide.data(), size,
                                   nullptr, 0, nullptr, nullptr, 0);
    if (lower_size <= 0) return std::nullopt;
    std::wstring lower(static_cast<std::size_t>(lower_size), L'\0');
    if (LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, wide.data(), size, lower.data(),
                      lower_size, nullptr, nullptr, 0) <= 0) {
        return std::nullopt;
    }
    return lower;
}

}  // namespace

// LCMapStringEx with the invariant locale lower-cases by Unicode's rules whatever the user's
// locale (a Turkish locale would turn "I" into a dotless "ı"). Should a step fail (text that
// is not UTF-8), the ASCII letters are still lower-cased.
std::string to_lower_unicode(std::string_view text) {
    if (text.empty()) return {};
    auto wide = win32::utf8_to_utf16(text);
    if (!wide) return ascii_lower(text);
    auto lower = lower_utf16(*wide);
    if (!lower) return ascii_lower(text);
    auto out = win32::utf16_to_utf8(*lower);
    return out ? *out : ascii_lower(text);
}

}  // namespace dravolin
