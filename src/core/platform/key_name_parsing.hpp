#pragma once

#include <charconv>
#include <optional>
#include <string_view>

#include "core/unicode_text.hpp"

namespace dravolin {

// The code point when the UTF-8 text is exactly one character; nothing otherwise (empty, longer,
// or not valid UTF-8). Key names of one character stand for that character's key.
inline std::optional<char32_t> single_character(std::string_view text) {
    if (text.empty()) return std::nullopt;
    char32_t code = 0;
    if (decode_utf8_at(text, 0, code) != text.size()) return std::nullopt;
    return code;
}

// The number of an "f<n>" function key name, 1 to 24; nothing for any other name.
inline std::optional<unsigned> function_key_number(std::string_view name) {
    if (name.size() < 2 || name.size() > 3 || name[0] != 'f' || name[1] == '0') return {};
    unsigned number = 0;
    auto [end, error] = std::from_chars(name.data() + 1, name.data() + name.size(), number);
    if (error != std::errc() || end != name.data() + name.size() || number > 24) return {};
    return number;
}

// The code of a "vk_<decimal code>" name (a Windows virtual-key code, 1 to 254); nothing for
// any other name.
inline std::optional<unsigned> virtual_key_code(std::string_view name) {
    constexpr std::string_view PREFIX = "vk_";
    if (name.size() <= PREFIX.size() || name.substr(0, PREFIX.size()) != PREFIX) return {};
    unsigned code = 0;
    const char* first = name.data() + PREFIX.size();
    const char* last = name.data() + name.size();
    auto [end, error] = std::from_chars(first, last, code);
    if (error != std::errc() || end != last || code == 0 || code > 0xFE) return std::nullopt;
    return code;
}

}  // namespace dravolin
