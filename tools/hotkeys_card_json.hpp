#pragma once

// The hotkeys card set from a map written by hand, as the screenshots lay out their scenes.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "gui/components/compact_hotkeys_card.hpp"

namespace dravolin::gui {

// The key name that an entry holds: "key" as a plain name or as an object with "name".
inline std::optional<std::string> configured_key(const nlohmann::ordered_json& entry) {
    if (!entry.is_object()) return std::nullopt;
    auto key = entry.find("key");
    if (key == entry.end()) return std::nullopt;
    if (key->is_string()) return key->get<std::string>();
    if (!key->is_object()) return std::nullopt;
    auto name = key->find("name");
    if (name == key->end() || !name->is_string()) return std::nullopt;
    return name->get<std::string>();
}

inline bool configured_enabled(const nlohmann::ordered_json& entry) {
    if (!entry.is_object()) return false;
    auto enabled = entry.find("enabled");
    return enabled != entry.end() && enabled->is_boolean() && enabled->get<bool>();
}

// Reads, for each slot name present, "key" (a name, or an object with "name") and, for the
// hold slots, "enabled" (false when missing). Slots whose name is missing keep their state.
inline void set_hotkeys_json(CompactHotkeysCard& card, const nlohmann::ordered_json& config) {
    if (!config.is_object()) return;
    for (HotkeySlot slot : HOTKEY_SLOTS) {
        auto entry = config.find(std::string(hotkey_slot_name(slot)));
        if (entry == config.end()) continue;
        card.set_key(slot, configured_key(*entry));
        card.set_enabled(slot, configured_enabled(*entry));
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
