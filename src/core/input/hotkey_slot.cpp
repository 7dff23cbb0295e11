#include "core/input/hotkey_slot.hpp"

namespace dravolin {

namespace {

constexpr std::array<std::string_view, HOTKEY_SLOTS.size()> NAMES = {"toggle", "hold", "focus_hold",
                                                                     "right_click_hold"};

}  // namespace

std::string_view hotkey_slot_name(HotkeySlot slot) {
    return NAMES[index_of(slot)];
}

std::optional<HotkeySlot> hotkey_slot_named(std::string_view name) {
    for (HotkeySlot slot : HOTKEY_SLOTS) {
        if (hotkey_slot_name(slot) == name) return slot;
    }
    return std::nullopt;
}

}  // namespace dravolin
