/*
 * Converts a profile to and from its JSON tree and checks the type of each member it reads.
 * from_dict works from the outside in: the profile, its hotkeys, each slot, then the slot's key. A
 * member of the wrong type throws ProfileFormatError, and each level that catches one adds its own
 * name in front, so the message gives the full path. The run settings are read and written by
 * separate functions on the same tree.
 */
#include "profiles/profile_data.hpp"

#include <utility>

#include "core/text/unicode_text.hpp"
#include "profiles/run_settings_json.hpp"

namespace dravolin {

using nlohmann::ordered_json;

namespace {

// An empty member name stands for the value being read itself, before a parent has given it a
// name.
std::string describe(const std::string& member, const std::string& expected) {
    if (member.empty()) return "the top-level value must be " + expected;
    return "member \"" + member + "\" must be " + expected;
}

void require_object(const ordered_json& data) {
    if (!data.is_object()) throw ProfileFormatError("", "an object");
}

// The member's value, or nullptr when the object lacks it.
const ordered_json* find(const ordered_json& object, const char* member) {
    const auto found = object.find(member);
    return found == object.end() ? nullptr : &*found;
}

std::string read_string(const ordered_json& object, const char* member, std::string fallback) {
    const ordered_json* value = find(object, member);
    // Only a missing member takes the fallback. One that is present as null is not a string and
    // throws.
    if (value == nullptr) return fallback;
    if (!value->is_string()) throw ProfileFormatError(member, "a string");
    return value->get<std::string>();
}

bool read_bool(const ordered_json& object, const char* member, bool fallback) {
    const ordered_json* value = find(object, member);
    if (value == nullptr) return fallback;
    if (!value->is_boolean()) throw ProfileFormatError(member, "true or false");
    return value->get<bool>();
}

std::vector<std::string> read_string_list(const ordered_json& object, const char* member) {
    const ordered_json* value = find(object, member);
    if (value == nullptr) return {};
    std::vector<std::string> result;
    if (value->is_array()) {
        // Stopping at the first item that is not a string leaves the result shorter than the
        // array, which the size check catches: ["a", 1, "b"] gives 1 against 3 and throws. An
        // empty array passes as 0 against 0.
        for (const auto& item : *value) {
            if (!item.is_string()) break;
            result.push_back(item.get<std::string>());
        }
        if (result.size() == value->size()) return result;
    }
    throw ProfileFormatError(member, "an array of strings");
}

// The key list without its blank names (a file edited by hand): they name no key and would show
// as empty tags. Every other name stays as written, case and blanks included.
std::vector<std::string> read_key_list(const ordered_json& object) {
    std::vector<std::string> keys = read_string_list(object, "keys");
    std::erase_if(keys, [](const std::string& name) { return trim_blanks(name).empty(); });
    return keys;
}

// The "name" of a "key" object: null or missing means no key.
std::optional<std::string> read_key_object(const ordered_json& key) {
    const ordered_json* name = find(key, "name");
    if (name == nullptr || name->is_null()) return std::nullopt;
    if (!name->is_string()) throw ProfileFormatError("key.name", "a string or null");
    return name->get<std::string>();
}

HotkeyConfig read_slot(const ordered_json& hotkeys, HotkeySlot id) {
    const std::string slot(hotkey_slot_name(id));
    const ordered_json* value = find(hotkeys, slot.c_str());
    // A missing slot reads like an empty object: no key, but enabled. A slot written as null is
    // not an object and throws.
    if (value == nullptr) return HotkeyConfig::from_dict(ordered_json::object());
    try {
        return HotkeyConfig::from_dict(*value);
    } catch (const ProfileFormatError& error) {
        // Builds the path step by step: a bad "key.name" becomes the slot's name plus ".key.name"
        // here, and read_hotkeys puts "hotkeys." in front of that.
        throw error.within(slot);
    }
}

HotkeysConfig read_hotkeys(const ordered_json& profile) {
    const ordered_json* value = find(profile, "hotkeys");
    // Missing, null and {} all mean the defaults of HotkeysConfig. As soon as one member is
    // present, slots that are left out go through read_slot instead and get its values, not these
    // defaults.
    if (value == nullptr || value->is_null() || (value->is_object() && value->empty())) {
        return HotkeysConfig{};
    }
    if (!value->is_object()) throw ProfileFormatError("hotkeys", "an object or null");
    try {
        return HotkeysConfig::from_dict(*value);
    } catch (const ProfileFormatError& error) {
        throw error.within("hotkeys");
    }
}

}  // namespace

// The base class is initialised first, so describe still sees both strings before they are moved
// into the members.
ProfileFormatError::ProfileFormatError(std::string member, std::string expected)
    : std::runtime_error(describe(member, expected)),
      _member(std::move(member)),
      _expected(std::move(expected)) {}

// Returns a new error, because the message is fixed at construction and has to be composed again
// for the longer path. With an empty member the path is just the parent, without a trailing dot.
ProfileFormatError ProfileFormatError::within(std::string_view parent) const {
    std::string path(parent);
    if (!_member.empty()) path += "." + _member;
    return ProfileFormatError(std::move(path), _expected);
}

ordered_json HotkeyConfig::to_dict() const {
    ordered_json key = nullptr;
    // A missing name and an empty one are both written as a null key.
    if (key_name && !key_name->empty()) key = ordered_json{{"name", *key_name}};
    return ordered_json{{"key", std::move(key)}, {"enabled", enabled}};
}

// Keeps what the data really says: enabled stays unset when the member is missing, and
// key_written_plain records that the key was a bare string instead of an object. from_dict then
// fills in the default.
HotkeyEntry HotkeyEntry::read(const ordered_json& data) {
    require_object(data);
    HotkeyEntry entry;
    if (const ordered_json* key = find(data, "key"); key != nullptr && !key->is_null()) {
        if (key->is_string()) {
            entry.key_written_plain = true;
            std::string name = key->get<std::string>();
            if (!name.empty()) entry.key_name = std::move(name);
        } else if (key->is_object()) {
            entry.key_name = read_key_object(*key);
        } else {
            throw ProfileFormatError("key", "an object, a string or null");
        }
    }
    // The fallback passed here is never used, as the member is known to exist.
    if (find(data, "enabled") != nullptr) entry.enabled = read_bool(data, "enabled", true);
    return entry;
}

HotkeyConfig HotkeyConfig::from_dict(const ordered_json& data) {
    HotkeyEntry entry = HotkeyEntry::read(data);
    return HotkeyConfig{std::move(entry.key_name), entry.enabled.value_or(true)};
}

HotkeyConfig& HotkeysConfig::operator[](HotkeySlot slot) {
    // Reuses the const overload's switch. Casting const away is valid because this overload is
    // only called on an object that is not const.
    return const_cast<HotkeyConfig&>(std::as_const(*this)[slot]);
}

const HotkeyConfig& HotkeysConfig::operator[](HotkeySlot slot) const {
    switch (slot) {
        case HotkeySlot::toggle:
            return toggle;
        case HotkeySlot::hold:
            return hold;
        case HotkeySlot::focus_hold:
            return focus_hold;
        // Leaves the switch for the return below it, so that every path returns a reference.
        case HotkeySlot::right_click_hold:
            break;
    }
    return right_click_hold;
}

ordered_json HotkeysConfig::to_dict() const {
    ordered_json tree = ordered_json::object();
    for (HotkeySlot slot : HOTKEY_SLOTS)
        tree[std::string(hotkey_slot_name(slot))] = (*this)[slot].to_dict();
    return tree;
}

HotkeysConfig HotkeysConfig::from_dict(const ordered_json& data) {
    require_object(data);
    HotkeysConfig hotkeys;
    for (HotkeySlot slot : HOTKEY_SLOTS) hotkeys[slot] = read_slot(data, slot);
    return hotkeys;
}

ordered_json ProfileData::to_dict() const {
    // ordered_json keeps the order of insertion, so the order of these assignments is the order of
    // the members in the output.
    ordered_json tree = ordered_json::object();
    tree["name"] = name;
    tree["keys"] = keys;
    tree["spacebar_enabled"] = spacebar_enabled;
    tree["left_click_enabled"] = left_click_enabled;
    tree["right_click_enabled"] = right_click_enabled;
    tree["target_windows"] = target_windows;
    tree["pause_on_unfocus"] = pause_on_unfocus;
    tree["hotkeys"] = hotkeys.to_dict();
    write_run_settings(*this, tree);
    return tree;
}

ProfileData ProfileData::from_dict(const ordered_json& data, std::vector<RefusedMember>* refused) {
    require_object(data);
    // Filled locally and returned only at the end, so a throw on the way leaves the caller with no
    // half-read profile.
    ProfileData profile;
    profile.name = read_string(data, "name", "Default");
    profile.keys = read_key_list(data);
    profile.spacebar_enabled = read_bool(data, "spacebar_enabled", false);
    profile.left_click_enabled = read_bool(data, "left_click_enabled", false);
    profile.right_click_enabled = read_bool(data, "right_click_enabled", false);
    profile.target_windows = read_string(data, "target_windows", "");
    // Unlike the other flags here, this one is on when the member is missing.
    profile.pause_on_unfocus = read_bool(data, "pause_on_unfocus", true);
    profile.hotkeys = read_hotkeys(data);
    // read_run_settings needs a list to write to; when the caller gives none, this one takes its
    // place and is dropped on return.
    std::vector<RefusedMember> unreported;
    read_run_settings(data, profile, refused != nullptr ? *refused : unreported);
    return profile;
}

}  // namespace dravolin
