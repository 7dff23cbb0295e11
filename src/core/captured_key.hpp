#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/platform/listener_key.hpp"

namespace dravolin {

// One keyboard key or mouse button as the global listeners report it, with its upper-case
// display name. The name is all that is ever stored or shown; a key is rebuilt from its name.
// Immutable once made, so it passes between threads freely.
struct CapturedKey {
    std::optional<ListenerKey> key;
    std::string name;
    bool is_mouse = false;

    static const std::map<SpecialKey, std::string> KEY_NAMES;
    static const std::map<std::string, SpecialKey> NAME_TO_KEY;
    static const std::map<ListenerButton, std::string> BUTTON_NAMES;
    static const std::map<std::string, ListenerButton> NAME_TO_BUTTON;

    // A keyboard key as the keyboard listener reports it.
    static CapturedKey from_listener_key(const ListenerKey& key);
    static CapturedKey from_mouse_button(ListenerButton button);
    // nullopt for a name that is not recognised (any case is accepted).
    static std::optional<CapturedKey> from_name(const std::string& name);
    // Reads "name" only; nullopt for null, a non-map, an empty map or a missing or empty name.
    static std::optional<CapturedKey> from_dict(const nlohmann::ordered_json& dict);

    // Whether `other`, a key identity as a listener reports it, is this key or button.
    bool matches(const ListenerKey& other) const;
    // {"name": ..., "is_mouse": ...}
    nlohmann::ordered_json to_dict() const;

    // The string form: the name alone.
    const std::string& to_string() const { return name; }
    // The debug form: "CapturedKey(F6, is_mouse=False)".
    std::string repr() const;

    // Equal when name and is_mouse are; `key` is not compared.
    bool operator==(const CapturedKey& other) const {
        return name == other.name && is_mouse == other.is_mouse;
    }
};

}  // namespace dravolin

template <>
struct std::hash<dravolin::CapturedKey> {
    std::size_t operator()(const dravolin::CapturedKey& key) const noexcept {
        return std::hash<std::string>{}(key.name) * 2 + (key.is_mouse ? 1 : 0);
    }
};
