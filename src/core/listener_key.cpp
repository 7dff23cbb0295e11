/*
 * Holds the symbolic names of special keys and mouse buttons and describes a listener key with
 * them. Both symbolic_name overloads index a table by the enumerator's value, and describe picks
 * the overload through the type the variant holds.
 */
#include "core/platform/listener_key.hpp"

#include <array>
#include <type_traits>

namespace dravolin {

namespace {

// In the order of SpecialKey.
// clang-format off
constexpr std::array<std::string_view, SPECIAL_KEY_COUNT> SPECIAL_KEY_NAMES = {
    "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10", "f11", "f12",
    "f13", "f14", "f15", "f16", "f17", "f18", "f19", "f20", "f21", "f22", "f23", "f24",
    "space", "enter", "tab", "backspace", "delete", "esc", "caps_lock",
    "shift", "shift_l", "shift_r", "ctrl", "ctrl_l", "ctrl_r", "alt", "alt_l", "alt_r", "alt_gr",
    "cmd", "cmd_l", "cmd_r",
    "up", "down", "left", "right", "home", "end", "page_up", "page_down", "insert",
    "num_lock", "scroll_lock", "menu", "print_screen", "pause",
    "media_play_pause", "media_volume_mute", "media_volume_down", "media_volume_up",
    "media_previous", "media_next",
};
// clang-format on

constexpr std::array<std::string_view, 5> BUTTON_SYMBOLIC_NAMES = {"left", "right", "middle", "x1",
                                                                   "x2"};

}  // namespace

// No range check: the value must lie below SPECIAL_KEY_COUNT. named_key walks all those values
// through this function to find a key by name, so each needs its entry; one missing at the table's
// end would compile and give an empty name.
std::string_view symbolic_name(SpecialKey key) {
    return SPECIAL_KEY_NAMES[static_cast<std::size_t>(key)];
}

std::string_view symbolic_name(ListenerButton button) {
    return BUTTON_SYMBOLIC_NAMES[static_cast<std::size_t>(button)];
}

std::string describe(const ListenerKey& key) {
    return std::visit(
        [](const auto& k) -> std::string {
            using T = std::decay_t<decltype(k)>;
            if constexpr (std::is_same_v<T, SpecialKey>) {
                return "Key." + std::string(symbolic_name(k));
            } else if constexpr (std::is_same_v<T, ListenerButton>) {
                return "Button." + std::string(symbolic_name(k));
            } else if (k.character) {
                // Tried from the most telling to the least: a key with character "a" and code 65
                // gives 'a' in quotes, one with the code alone gives <65>.
                return "'" + *k.character + "'";
            } else if (k.has_vk()) {
                return "<" + std::to_string(*k.vk) + ">";
            } else {
                return "<unknown>";
            }
        },
        key);
}

}  // namespace dravolin
