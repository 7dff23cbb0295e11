/*
 * Maps each hotkey slot to its name and caption by using the enum value as an array index, and
 * finds a slot by comparing names over HOTKEY_SLOTS.
 */
#include "core/input/hotkey_slot.hpp"

namespace dravolin {

namespace {

// Must keep the enum's order, as must CAPTIONS: index_of(HotkeySlot::hold) is 1 and picks "hold".
constexpr std::array<std::string_view, HOTKEY_SLOTS.size()> NAMES = {"toggle", "hold", "focus_hold",
                                                                     "right_click_hold"};

}  // namespace

std::string_view hotkey_slot_name(HotkeySlot slot) {
    return NAMES[index_of(slot)];
}

std::string_view hotkey_slot_caption(HotkeySlot slot) {
    static constexpr std::string_view CAPTIONS[] = {"Toggle", "Hold", "Focus", "R-Hold"};
    return CAPTIONS[index_of(slot)];
}

std::optional<HotkeySlot> hotkey_slot_named(std::string_view name) {
    for (HotkeySlot slot : HOTKEY_SLOTS) {
        if (hotkey_slot_name(slot) == name) return slot;
    }
    return std::nullopt;
}

}  // namespace dravolin
