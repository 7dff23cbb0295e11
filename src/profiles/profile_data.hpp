#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/engine/run_timing.hpp"
#include "core/input/hotkey_slot.hpp"

namespace dravolin {

// A profile tree member of the wrong JSON type. `member` is the member's path from the tree
// read, joined with dots ("hotkeys.toggle.key"), empty for the tree itself.
class ProfileFormatError : public std::runtime_error {
  public:
    ProfileFormatError(std::string member, std::string expected);

    const std::string& member() const { return _member; }

    // The same error seen from the object that holds `parent`.
    ProfileFormatError within(std::string_view parent) const;

  private:
    std::string _member;
    std::string _expected;
};

// A member of a profile tree whose value was left out, and why: `member` is its path
// ("timing.delay_ms", "intervals.f1"), `reason` a sentence ("The mean delay must be 10 to 60000
// ms").
struct RefusedMember {
    std::string member;
    std::string reason;

    bool operator==(const RefusedMember&) const = default;
};

// One hotkey slot's entry as written: "key" as null, a name, or an object with "name"; "enabled"
// as true or false. Profile files and the configuration maps of the hotkeys are all read
// through it; each reader decides what a form it does not take means.
struct HotkeyEntry {
    std::optional<std::string> key_name;  // nothing: missing, null, "" or without a name
    bool key_written_plain = false;       // "key" was a bare name, not an object with "name"
    std::optional<bool> enabled;          // nothing: missing

    // Throws ProfileFormatError for a non-object or a member of the wrong type.
    static HotkeyEntry read(const nlohmann::ordered_json& entry);
};

// One hotkey slot.
struct HotkeyConfig {
    // Display name of the key or mouse button ("F6", "MOUSE_LEFT"); absent or empty: no key.
    std::optional<std::string> key_name;
    bool enabled = true;

    // {"key": null or {"name": key_name}, "enabled": ...}
    nlohmann::ordered_json to_dict() const;
    // Reads "key" as null, a string or an object with "name"; missing members take the
    // defaults. Throws ProfileFormatError for a member of the wrong type.
    static HotkeyConfig from_dict(const nlohmann::ordered_json& data);

    bool operator==(const HotkeyConfig&) const = default;
};

// The four hotkey slots.
struct HotkeysConfig {
    HotkeyConfig toggle{"F6", true};
    HotkeyConfig hold{std::nullopt, false};
    HotkeyConfig focus_hold{std::nullopt, false};
    HotkeyConfig right_click_hold{std::nullopt, false};

    HotkeyConfig& operator[](HotkeySlot slot);
    const HotkeyConfig& operator[](HotkeySlot slot) const;

    nlohmann::ordered_json to_dict() const;
    // A missing slot reads as an empty slot object: no key and enabled, unlike the defaults.
    static HotkeysConfig from_dict(const nlohmann::ordered_json& data);

    bool operator==(const HotkeysConfig&) const = default;
};

// One named set of every user setting.
struct ProfileData {
    std::string name = "Default";
    std::vector<std::string> keys;
    bool spacebar_enabled = false;
    bool left_click_enabled = false;
    bool right_click_enabled = false;
    std::string target_windows;
    bool pause_on_unfocus = true;
    HotkeysConfig hotkeys;
    // Written after the members above, each only when it differs from its default, so that a
    // profile that sets none of them is written as before.
    RunTiming timing;                                       // "timing"
    std::vector<std::pair<std::string, double>> intervals;  // "intervals": key text, seconds
    std::vector<std::string> held_keys;                     // "held_keys": key texts
    std::optional<StopAfter> stop_after;                    // "stop_after"

    // The whole profile file object, members in file order.
    nlohmann::ordered_json to_dict() const;
    // Missing members take their defaults; "hotkeys" missing, null or {} gives the default
    // slots. Throws ProfileFormatError for a non-object or a member of the wrong type among the
    // members every version reads; a bad value among the later ones is left out, noted in
    // `refused` when given, and the member keeps its default.
    static ProfileData from_dict(const nlohmann::ordered_json& data,
                                 std::vector<RefusedMember>* refused = nullptr);

    bool operator==(const ProfileData&) const = default;
};

}  // namespace dravolin
