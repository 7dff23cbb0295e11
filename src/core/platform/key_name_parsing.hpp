#pragma once

#include <charconv>
#include <optional>
#include <string_view>
#include <utility>

#include "core/platform/listener_key.hpp"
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

// Key names that are not what the key types, for both injection backends: the lower-cased
// display names of the named keys and the engine's own names for them.
inline constexpr std::pair<std::string_view, SpecialKey> NAMED_KEYS[] = {
    {"space", SpecialKey::space},      {"enter", SpecialKey::enter},
    {"tab", SpecialKey::tab},          {"esc", SpecialKey::esc},
    {"shift", SpecialKey::shift},      {"ctrl", SpecialKey::ctrl},
    {"alt", SpecialKey::alt},          {"backspace", SpecialKey::backspace},
    {"delete", SpecialKey::delete_},   {"up", SpecialKey::up},
    {"down", SpecialKey::down},        {"left", SpecialKey::left},
    {"right", SpecialKey::right},      {"caps", SpecialKey::caps_lock},
    {"l-shift", SpecialKey::shift_l},  {"r-shift", SpecialKey::shift_r},
    {"l-ctrl", SpecialKey::ctrl_l},    {"r-ctrl", SpecialKey::ctrl_r},
    {"l-alt", SpecialKey::alt_l},      {"r-alt", SpecialKey::alt_r},
    {"win", SpecialKey::cmd},          {"l-win", SpecialKey::cmd_l},
    {"r-win", SpecialKey::cmd_r},      {"home", SpecialKey::home},
    {"end", SpecialKey::end},          {"pgup", SpecialKey::page_up},
    {"pgdn", SpecialKey::page_down},   {"insert", SpecialKey::insert},
    {"numlock", SpecialKey::num_lock}, {"scrlock", SpecialKey::scroll_lock},
    {"menu", SpecialKey::menu},
};

// The special key a canonical key name stands for: a name of the table above, or the listener's
// symbolic name of a key ("f13", "alt_gr", "print_screen", "media_next", ...), which is what a
// captured key without a display name of its own is called. Nothing for any other name.
inline std::optional<SpecialKey> named_key(std::string_view name) {
    for (const auto& [key_name, key] : NAMED_KEYS) {
        if (key_name == name) return key;
    }
    for (int i = 0; i < SPECIAL_KEY_COUNT; ++i) {
        auto key = static_cast<SpecialKey>(i);
        if (symbolic_name(key) == name) return key;
    }
    return std::nullopt;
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
