/*
 * Translates between the keys and buttons listeners report and the names that are stored and
 * shown. Four lookup tables are built at static initialisation from the special key and button
 * rows. A listener's key is named through from_listener_key or from_mouse_button; a stored name
 * goes through from_dict to from_name, which rebuilds the key. Matching then compares the rebuilt
 * key with later reports by identity, not by name.
 */
#include "core/captured_key.hpp"

#include <charconv>
#include <climits>
#include <string_view>
#include <utility>
#include <vector>

#include "core/key.hpp"
#include "core/unicode_text.hpp"

namespace dravolin {

namespace {

// The special keys that have a display name of their own.
std::map<SpecialKey, std::string> build_key_names() {
    std::map<SpecialKey, std::string> names;
    for (const SpecialKeyRow& row : special_key_rows()) {
        if (!row.display.empty()) names.emplace(row.key, row.display);
    }
    return names;
}

std::map<ListenerButton, std::string> build_button_names() {
    std::map<ListenerButton, std::string> names;
    for (const ButtonRow& row : button_rows()) names.emplace(row.button, row.display);
    return names;
}

// Where two keys share a name, the later one in key order wins, since insert_or_assign overwrites.
template <typename Key>
std::map<std::string, Key> invert(const std::map<Key, std::string>& names) {
    std::map<std::string, Key> inverse;
    for (const auto& [key, name] : names) inverse.insert_or_assign(name, key);
    return inverse;
}

// A decimal whole number with an optional sign and surrounding blanks; nullopt otherwise.
std::optional<int> parse_decimal(std::string_view text) {
    text = trim_blanks(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    // Wider than int, so that the digits of "-2147483648" can be read as 2147483648 and negated
    // before the range check.
    long long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Digits too many for a long long give an error; "12x" stops before the x, so its end check
    // fails.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (negative) value = -value;
    if (value < INT_MIN || value > INT_MAX) return std::nullopt;
    return static_cast<int>(value);
}

// The character upper-cased, when that is one character that lowers back to the same key; the
// character itself otherwise ("\u00DF" would become "SS", final sigma would come back as plain
// sigma, dotless i as "i"), so that the name rebuilds the key it was captured from.
std::string character_name(const std::string& character) {
    std::string upper = to_upper_unicode(character);
    bool same_key =
        count_characters(upper) == 1 && to_lower_unicode(upper) == to_lower_unicode(character);
    return same_key ? upper : character;
}

// The character comes before the virtual key code, so a key that has both is named by its
// character and the code is not kept in the name. With no character, code 65 becomes "VK_65",
// which from_name can read back.
std::string keyboard_name(const ListenerKey& key) {
    if (const auto* special = std::get_if<SpecialKey>(&key)) return display_name(*special);
    if (const auto* code = std::get_if<KeyCode>(&key)) {
        if (code->character) return character_name(*code->character);
        if (code->has_vk()) return "VK_" + std::to_string(*code->vk);
    }
    return describe(key);
}

// Characters decide when both sides have one, without regard to case, so "a" matches "A" whatever
// their codes. A key rebuilt from "VK_65" has no character and is compared by code; a character
// alone never matches a code alone.
bool key_codes_match(const KeyCode& a, const KeyCode& b) {
    if (a.character && b.character) {
        return to_lower_unicode(*a.character) == to_lower_unicode(*b.character);
    }
    return a.has_vk() && b.has_vk() && *a.vk == *b.vk;
}

}  // namespace

// Objects in one source file are initialised in the order of their definitions, so each inverse
// table must stay below the table it is made from.
const std::map<SpecialKey, std::string> CapturedKey::KEY_NAMES = build_key_names();
const std::map<std::string, SpecialKey> CapturedKey::NAME_TO_KEY = invert(KEY_NAMES);
const std::map<ListenerButton, std::string> CapturedKey::BUTTON_NAMES = build_button_names();
const std::map<std::string, ListenerButton> CapturedKey::NAME_TO_BUTTON = invert(BUTTON_NAMES);

CapturedKey CapturedKey::from_listener_key(const ListenerKey& key) {
    return CapturedKey{key, keyboard_name(key), false};
}

CapturedKey CapturedKey::from_mouse_button(ListenerButton button) {
    // A button without a row in the table makes `at` throw std::out_of_range.
    std::string name = BUTTON_NAMES.at(button);
    return CapturedKey{button, std::move(name), true};
}

std::optional<CapturedKey> CapturedKey::from_name(const std::string& name) {
    if (name.empty()) return std::nullopt;
    std::string upper = to_upper_unicode(name);
    if (auto it = NAME_TO_BUTTON.find(upper); it != NAME_TO_BUTTON.end()) {
        return CapturedKey{it->second, upper, true};
    }
    if (auto it = NAME_TO_KEY.find(upper); it != NAME_TO_KEY.end()) {
        return CapturedKey{it->second, upper, false};
    }
    // Counts the name as given, not its upper-case form, which can be longer: "ß" becomes "SS".
    if (count_characters(name) == 1) {
        std::string character = to_lower_unicode(name);
        // Made before the character is moved into the key below. For "F" the key holds "f" and the
        // display name is "F".
        std::string display = character_name(character);
        return CapturedKey{KeyCode{std::move(character), std::nullopt}, std::move(display), false};
    }
    constexpr std::string_view VK_PREFIX = "VK_";
    if (upper.starts_with(VK_PREFIX)) {
        auto code = parse_decimal(std::string_view(upper).substr(VK_PREFIX.size()));
        if (!code) return std::nullopt;
        return CapturedKey{KeyCode{std::nullopt, *code}, upper, false};
    }
    return std::nullopt;
}

// The is_mouse that to_dict writes is not read back: the table in which from_name finds the name
// decides it.
std::optional<CapturedKey> CapturedKey::from_dict(const nlohmann::ordered_json& dict) {
    if (!dict.is_object() || dict.empty()) return std::nullopt;
    auto it = dict.find("name");
    // The type check must come first, as get_ref throws on a value that is not a string.
    if (it == dict.end() || !it->is_string()) return std::nullopt;
    const auto& name = it->get_ref<const std::string&>();
    if (name.empty()) return std::nullopt;
    return from_name(name);
}

bool CapturedKey::matches(const ListenerKey& other) const {
    if (!key) return false;
    const auto* mine = std::get_if<KeyCode>(&*key);
    const auto* theirs = std::get_if<KeyCode>(&other);
    if (mine && theirs) return key_codes_match(*mine, *theirs);
    // A special key or button never equals a KeyCode, even if both stand for the same physical
    // key.
    if (mine || theirs) return false;
    return *key == other;  // the same special key, or the same button
}

nlohmann::ordered_json CapturedKey::to_dict() const {
    return nlohmann::ordered_json{{"name", name}, {"is_mouse", is_mouse}};
}

std::string CapturedKey::repr() const {
    return "CapturedKey(" + name + ", is_mouse=" + (is_mouse ? "True" : "False") + ")";
}

}  // namespace dravolin
