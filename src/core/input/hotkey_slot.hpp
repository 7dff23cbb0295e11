#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace dravolin {

// The four global hotkeys. Their names are what the configuration, the status and the profile
// files show.
enum class HotkeySlot { toggle, hold, focus_hold, right_click_hold };

inline constexpr std::array<HotkeySlot, 4> HOTKEY_SLOTS = {
    HotkeySlot::toggle, HotkeySlot::hold, HotkeySlot::focus_hold, HotkeySlot::right_click_hold};
// The slots that act while their key is held down; each can be switched off.
inline constexpr std::array<HotkeySlot, 3> HOLD_SLOTS = {HotkeySlot::hold, HotkeySlot::focus_hold,
                                                         HotkeySlot::right_click_hold};

// "toggle", "hold", "focus_hold", "right_click_hold".
std::string_view hotkey_slot_name(HotkeySlot slot);
// "Toggle", "Hold", "Focus", "R-Hold": what the window and its messages call the slot.
std::string_view hotkey_slot_caption(HotkeySlot slot);
// The slot of that exact name; nothing for any other.
std::optional<HotkeySlot> hotkey_slot_named(std::string_view name);

inline constexpr std::size_t index_of(HotkeySlot slot) {
    return static_cast<std::size_t>(slot);
}

}  // namespace dravolin
