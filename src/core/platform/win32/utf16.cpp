/*
 * Converts text between UTF-8 and UTF-16 with two system calls each way: the first measures the
 * result, the second fills a string of exactly that size. Invalid input is refused as a whole, not
 * patched with replacement characters.
 */
#include "core/platform/win32/utf16.hpp"

#include <windows.h>

namespace dravolin::win32 {

std::optional<std::wstring> utf8_to_utf16(std::string_view text) {
    // Handled first because the system call treats a length of 0 as an error.
    if (text.empty()) return std::wstring();
    int size = static_cast<int>(text.size());
    // Without an output buffer the call returns the units needed: the two bytes of "é" give 1.
    int wide_size =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (wide_size <= 0) return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(),
                            wide_size) != wide_size) {
        return std::nullopt;
    }
    return wide;
}

std::optional<std::string> utf16_to_utf8(std::wstring_view text) {
    if (text.empty()) return std::string();
    int size = static_cast<int>(text.size());
    int out_size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), size, nullptr, 0,
                                       nullptr, nullptr);
    // A lone surrogate, for example, ends here.
    if (out_size <= 0) return std::nullopt;
    std::string out(static_cast<std::size_t>(out_size), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), size, out.data(), out_size,
                            nullptr, nullptr) != out_size) {
        return std::nullopt;
    }
    return out;
}

}  // namespace dravolin::win32
