#pragma once

// The hotkeys card set from a map written by hand, as the screenshots lay out their scenes.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "gui/components/compact_hotkeys_card.hpp"
#include "profiles/profile_data.hpp"

namespace dravolin::gui {

// An entry as the profile files' reader takes it; an entry it refuses sets no key and clears
// the check box.
inline HotkeyEntry card_entry(const nlohmann::ordered_json& entry) {
    try {
        return HotkeyEntry::read(entry);
    } catch (const ProfileFormatError&) {
        return {};
    }
}

// Reads, for each slot name present, "key" (a name, or an object with "name") and, for the
// hold slots, "enabled" (false when missing). Slots whose name is missing keep their state.
inline void set_hotkeys_json(CompactHotkeysCard& card, const nlohmann::ordered_json& config) {
    if (!config.is_object()) return;
    for (HotkeySlot slot : HOTKEY_SLOTS) {
        auto entry = config.find(std::string(hotkey_slot_name(slot)));
        if (entry == config.end()) continue;
        const HotkeyEntry read = card_entry(*entry);
        card.set_key(slot, read.key_name);
        card.set_enabled(slot, read.enabled.value_or(false));
    }
}

// {"toggle": {"key"}, "hold"/"focus_hold"/"right_click_hold": {"key", "enabled"}}, slot
// order; "key" is the name shown, or null while the slot shows no key.
inline nlohmann::ordered_json hotkeys_json(const CompactHotkeysCard& card) {
    auto config = nlohmann::ordered_json::object();
    for (HotkeySlot slot : HOTKEY_SLOTS) {
        auto entry = nlohmann::ordered_json::object();
        const auto key = card.shown_key(slot);
        entry["key"] = key ? nlohmann::ordered_json(*key) : nlohmann::ordered_json(nullptr);
        if (slot != HotkeySlot::toggle) entry["enabled"] = card.is_enabled(slot);
        config[std::string(hotkey_slot_name(slot))] = std::move(entry);
    }
    return config;
}

}  // namespace dravolin::gui
