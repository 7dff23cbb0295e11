#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dravolin::win32 {

// Conversions between the program's UTF-8 text and the UTF-16 of the wide Win32 calls.
// nullopt when the input is not valid in its encoding.
std::optional<std::wstring> utf8_to_utf16(std::string_view text);
std::optional<std::string> utf16_to_utf8(std::wstring_view text);

}  // namespace dravolin::win32
