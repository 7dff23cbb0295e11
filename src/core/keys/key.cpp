#include "core/keys/key.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

#include "core/text/unicode_text.hpp"

namespace dravolin {

namespace {

// In the order of SpecialKey. On X11 an unsided modifier presses the left one.
// clang-format off
constexpr std::array<SpecialKeyRow, SPECIAL_KEY_COUNT> SPECIAL_KEYS = {{
    {SpecialKey::f1, "f1", "F1", "", 0x70, 0xFFBE},  // VK_F1, XK_F1
    {SpecialKey::f2, "f2", "F2", "", 0x71, 0xFFBF},  // VK_F2, XK_F2
    {SpecialKey::f3, "f3", "F3", "", 0x72, 0xFFC0},  // VK_F3, XK_F3
    {SpecialKey::f4, "f4", "F4", "", 0x73, 0xFFC1},  // VK_F4, XK_F4
    {SpecialKey::f5, "f5", "F5", "", 0x74, 0xFFC2},  // VK_F5, XK_F5
    {SpecialKey::f6, "f6", "F6", "", 0x75, 0xFFC3},  // VK_F6, XK_F6
    {SpecialKey::f7, "f7", "F7", "", 0x76, 0xFFC4},  // VK_F7, XK_F7
    {SpecialKey::f8, "f8", "F8", "", 0x77, 0xFFC5},  // VK_F8, XK_F8
    {SpecialKey::f9, "f9", "F9", "", 0x78, 0xFFC6},  // VK_F9, XK_F9
    {SpecialKey::f10, "f10", "F10", "", 0x79, 0xFFC7},  // VK_F10, XK_F10
    {SpecialKey::f11, "f11", "F11", "", 0x7A, 0xFFC8},  // VK_F11, XK_F11
    {SpecialKey::f12, "f12", "F12", "", 0x7B, 0xFFC9},  // VK_F12, XK_F12
    {SpecialKey::f13, "f13", "", "", 0x7C, 0xFFCA},  // VK_F13, XK_F13
    {SpecialKey::f14, "f14", "", "", 0x7D, 0xFFCB},  // VK_F14, XK_F14
    {SpecialKey::f15, "f15", "", "", 0x7E, 0xFFCC},  // VK_F15, XK_F15
    {SpecialKey::f16, "f16", "", "", 0x7F, 0xFFCD},  // VK_F16, XK_F16
    {SpecialKey::f17, "f17", "", "", 0x80, 0xFFCE},  // VK_F17, XK_F17
    {SpecialKey::f18, "f18", "", "", 0x81, 0xFFCF},  // VK_F18, XK_F18
    {SpecialKey::f19, "f19", "", "", 0x82, 0xFFD0},  // VK_F19, XK_F19
    {SpecialKey::f20, "f20", "", "", 0x83, 0xFFD1},  // VK_F20, XK_F20
    {SpecialKey::f21, "f21", "", "", 0x84, 0xFFD2},  // VK_F21, XK_F21
    {SpecialKey::f22, "f22", "", "", 0x85, 0xFFD3},  // VK_F22, XK_F22
    {SpecialKey::f23, "f23", "", "", 0x86, 0xFFD4},  // VK_F23, XK_F23
    {SpecialKey::f24, "f24", "", "", 0x87, 0xFFD5},  // VK_F24, XK_F24
    {SpecialKey::space, "space", "SPACE", "spacebar", 0x20, 0x20},  // VK_SPACE, XK_space
    {SpecialKey::enter, "enter", "ENTER", "return", 0x0D, 0xFF0D},  // VK_RETURN, XK_Return
    {SpecialKey::tab, "tab", "TAB", "", 0x09, 0xFF09},  // VK_TAB, XK_Tab
    {SpecialKey::backspace, "backspace", "BACKSPACE", "", 0x08, 0xFF08},  // VK_BACK, XK_BackSpace
    {SpecialKey::delete_, "delete", "DELETE", "", 0x2E, 0xFFFF},  // VK_DELETE, XK_Delete
    {SpecialKey::esc, "esc", "ESC", "escape", 0x1B, 0xFF1B},  // VK_ESCAPE, XK_Escape
    {SpecialKey::caps_lock, "caps_lock", "CAPS", "", 0x14, 0xFFE5},  // VK_CAPITAL, XK_Caps_Lock
    {SpecialKey::shift, "shift", "SHIFT", "", 0x10, 0xFFE1},  // VK_SHIFT, XK_Shift_L
    {SpecialKey::shift_l, "shift_l", "L-SHIFT", "", 0xA0, 0xFFE1},  // VK_LSHIFT, XK_Shift_L
    {SpecialKey::shift_r, "shift_r", "R-SHIFT", "", 0xA1, 0xFFE2},  // VK_RSHIFT, XK_Shift_R
    {SpecialKey::ctrl, "ctrl", "CTRL", "control", 0x11, 0xFFE3},  // VK_CONTROL, XK_Control_L
    {SpecialKey::ctrl_l, "ctrl_l", "L-CTRL", "", 0xA2, 0xFFE3},  // VK_LCONTROL, XK_Control_L
    {SpecialKey::ctrl_r, "ctrl_r", "R-CTRL", "", 0xA3, 0xFFE4},  // VK_RCONTROL, XK_Control_R
    {SpecialKey::alt, "alt", "ALT", "", 0x12, 0xFFE9},  // VK_MENU, XK_Alt_L
    {SpecialKey::alt_l, "alt_l", "L-ALT", "", 0xA4, 0xFFE9},  // VK_LMENU, XK_Alt_L
    {SpecialKey::alt_r, "alt_r", "R-ALT", "", 0xA5, 0xFFEA},  // VK_RMENU, XK_Alt_R
    {SpecialKey::alt_gr, "alt_gr", "", "", 0xA5, 0xFE03},  // VK_RMENU, XK_ISO_Level3_Shift
    {SpecialKey::cmd, "cmd", "WIN", "", 0x5B, 0xFFEB},  // VK_LWIN, XK_Super_L
    {SpecialKey::cmd_l, "cmd_l", "L-WIN", "", 0x5B, 0xFFEB},  // VK_LWIN, XK_Super_L
    {SpecialKey::cmd_r, "cmd_r", "R-WIN", "", 0x5C, 0xFFEC},  // VK_RWIN, XK_Super_R
    {SpecialKey::up, "up", "UP", "", 0x26, 0xFF52},  // VK_UP, XK_Up
    {SpecialKey::down, "down", "DOWN", "", 0x28, 0xFF54},  // VK_DOWN, XK_Down
    {SpecialKey::left, "left", "LEFT", "", 0x25, 0xFF51},  // VK_LEFT, XK_Left
    {SpecialKey::right, "right", "RIGHT", "", 0x27, 0xFF53},  // VK_RIGHT, XK_Right
    {SpecialKey::home, "home", "HOME", "", 0x24, 0xFF50},  // VK_HOME, XK_Home
    {SpecialKey::end, "end", "END", "", 0x23, 0xFF57},  // VK_END, XK_End
    {SpecialKey::page_up, "page_up", "PGUP", "", 0x21, 0xFF55},  // VK_PRIOR, XK_Prior
    {SpecialKey::page_down, "page_down", "PGDN", "", 0x22, 0xFF56},  // VK_NEXT, XK_Next
    {SpecialKey::insert, "insert", "INSERT", "", 0x2D, 0xFF63},  // VK_INSERT, XK_Insert
    {SpecialKey::num_lock, "num_lock", "NUMLOCK", "", 0x90, 0xFF7F},  // VK_NUMLOCK, XK_Num_Lock
    {SpecialKey::scroll_lock, "scroll_lock", "SCRLOCK", "", 0x91, 0xFF14},  // VK_SCROLL, XK_Scroll_Lock
    {SpecialKey::menu, "menu", "MENU", "", 0x5D, 0xFF67},  // VK_APPS, XK_Menu
    {SpecialKey::print_screen, "print_screen", "", "", 0x2C, 0xFF61},  // VK_SNAPSHOT, XK_Print
    {SpecialKey::pause, "pause", "", "", 0x13, 0xFF13},  // VK_PAUSE, XK_Pause
    {SpecialKey::media_play_pause, "media_play_pause", "", "", 0xB3, 0x1008FF14},  // VK_MEDIA_PLAY_PAUSE, XF86XK_AudioPlay
    {SpecialKey::media_volume_mute, "media_volume_mute", "", "", 0xAD, 0x1008FF12},  // VK_VOLUME_MUTE, XF86XK_AudioMute
    {SpecialKey::media_volume_down, "media_volume_down", "", "", 0xAE, 0x1008FF11},  // VK_VOLUME_DOWN, XF86XK_AudioLowerVolume
    {SpecialKey::media_volume_up, "media_volume_up", "", "", 0xAF, 0x1008FF13},  // VK_VOLUME_UP, XF86XK_AudioRaiseVolume
    {SpecialKey::media_previous, "media_previous", "", "", 0xB1, 0x1008FF16},  // VK_MEDIA_PREV_TRACK, XF86XK_AudioPrev
    {SpecialKey::media_next, "media_next", "", "", 0xB0, 0x1008FF17},  // VK_MEDIA_NEXT_TRACK, XF86XK_AudioNext
}};
// clang-format on

constexpr std::array<ButtonRow, 5> BUTTONS = {{
    {MouseButton::left, "MOUSE_LEFT", "mouse_left", "left"},
    {MouseButton::right, "MOUSE_RIGHT", "mouse_right", "right"},
    {MouseButton::middle, "MOUSE_MIDDLE", "mouse_middle", "middle"},
    {MouseButton::x1, "MOUSE_4", "mouse_4", "mouse_4"},
    {MouseButton::x2, "MOUSE_5", "mouse_5", "mouse_5"},
}};

// The engine's mouse action names, lower case.
constexpr std::pair<std::string_view, MouseButton> MOUSE_ACTIONS[] = {
    {"leftclick", MouseButton::left},      {"left_click", MouseButton::left},
    {"left click", MouseButton::left},     {"mouse_left", MouseButton::left},
    {"rightclick", MouseButton::right},    {"right_click", MouseButton::right},
    {"right click", MouseButton::right},   {"mouse_right", MouseButton::right},
    {"middleclick", MouseButton::middle},  {"middle_click", MouseButton::middle},
    {"middle click", MouseButton::middle}, {"mouse_middle", MouseButton::middle},
};

constexpr bool rows_in_enum_order() {
    for (std::size_t i = 0; i < SPECIAL_KEYS.size(); ++i) {
        if (static_cast<std::size_t>(SPECIAL_KEYS[i].key) != i) return false;
    }
    for (std::size_t i = 0; i < BUTTONS.size(); ++i) {
        if (static_cast<std::size_t>(BUTTONS[i].button) != i) return false;
    }
    return true;
}
static_assert(rows_in_enum_order(), "one row per key, in the order of the enums");

std::optional<MouseButton> mouse_action(std::string_view name) {
    for (const auto& [action, button] : MOUSE_ACTIONS) {
        if (action == name) return button;
    }
    return std::nullopt;
}

// The special key a lower-case name stands for: its canonical, symbolic or alias name.
std::optional<SpecialKey> special_key_named(std::string_view name) {
    for (const SpecialKeyRow& row : SPECIAL_KEYS) {
        if (name == row.symbolic || (!row.alias.empty() && name == row.alias) ||
            (!row.display.empty() && name == canonical_name(row.key))) {
            return row.key;
        }
    }
    return std::nullopt;
}

bool is_unsided(SpecialKey key) {
    return key == SpecialKey::shift || key == SpecialKey::ctrl || key == SpecialKey::alt ||
           key == SpecialKey::cmd;
}

template <typename Code>
std::optional<SpecialKey> reported_key(Code code, Code SpecialKeyRow::*column) {
    std::optional<SpecialKey> found;
    for (const SpecialKeyRow& row : SPECIAL_KEYS) {
        if (row.*column == code && (!found || is_unsided(*found))) found = row.key;
    }
    return found;
}

const ButtonRow& button_row(MouseButton button) {
    return BUTTONS[static_cast<std::size_t>(button)];
}

bool named_as_button(const ButtonRow& row) {
    return row.press_name != row.canonical;
}

std::optional<MouseButton> extra_button_named(std::string_view name) {
    for (const ButtonRow& row : BUTTONS) {
        if (row.press_name == name && !named_as_button(row)) return row.button;
    }
    return std::nullopt;
}

// The code point when the text is exactly one character; nothing otherwise.
std::optional<char32_t> single_character(std::string_view text) {
    if (text.empty()) return std::nullopt;
    char32_t code = 0;
    if (decode_utf8_at(text, 0, code) != text.size()) return std::nullopt;
    return code;
}

// The code of a "vk_<decimal code>" name, 1 to 254; nothing for any other name.
std::optional<unsigned> virtual_key_code(std::string_view name) {
    constexpr std::string_view PREFIX = "vk_";
    if (name.size() <= PREFIX.size() || !name.starts_with(PREFIX)) return std::nullopt;
    unsigned code = 0;
    const char* first = name.data() + PREFIX.size();
    const char* last = name.data() + name.size();
    auto [end, error] = std::from_chars(first, last, code);
    if (error != std::errc() || end != last || code == 0 || code > 0xFE) return std::nullopt;
    return code;
}

// A decimal whole number with an optional sign and blanks around it, as a captured "VK_" name
// has always been read; nothing otherwise or outside 1 to 254.
std::optional<unsigned> display_virtual_key(std::string_view digits) {
    digits = trim_blanks(digits);
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    unsigned code = 0;
    const char* last = digits.data() + digits.size();
    auto [end, error] = std::from_chars(digits.data(), last, code);
    if (digits.empty() || error != std::errc() || end != last || negative || code == 0 ||
        code > 0xFE) {
        return std::nullopt;
    }
    return code;
}

// The character upper-cased, when that is one character that lowers back to the same key; the
// character itself otherwise ("\u00DF" would become "SS", final sigma would come back as plain
// sigma, dotless i as "i"), so that the name rebuilds the key it was captured from.
std::string character_display(char32_t code) {
    const std::string character = utf8_from_code_point(code);
    std::string upper = to_upper_unicode(character);
    const bool same_key =
        count_characters(upper) == 1 && to_lower_unicode(upper) == to_lower_unicode(character);
    return same_key ? upper : character;
}

// The special key whose shown name this is (upper case), any key a capture names.
std::optional<SpecialKey> special_key_displayed(std::string_view upper) {
    for (const SpecialKeyRow& row : SPECIAL_KEYS) {
        if (display_name(row.key) == upper) return row.key;
    }
    return std::nullopt;
}

std::optional<MouseButton> button_displayed(std::string_view upper) {
    for (const ButtonRow& row : BUTTONS) {
        if (row.display == upper) return row.button;
    }
    return std::nullopt;
}

// A key code's lower-case character as one code point; nothing without one.
std::optional<char32_t> reported_character(const KeyCode& code) {
    if (!code.character) return std::nullopt;
    return single_character(to_lower_unicode(*code.character));
}

// A lower-case, trimmed key name.
Key::Value key_value(std::string name) {
    if (auto button = extra_button_named(name)) return *button;
    if (auto key = special_key_named(name)) return *key;
    if (auto code = single_character(name)) return CharacterKey{*code};
    if (auto code = virtual_key_code(name)) return VirtualKeyCode{*code};
    return PlatformKeyName{std::move(name)};
}

std::string lower_trimmed(std::string_view text) {
    return to_lower_unicode(trim_blanks(text));
}

constexpr std::array<std::string_view, 4> WHEEL_NAMES = {"wheel_up", "wheel_down", "wheel_left",
                                                         "wheel_right"};

std::optional<MouseWheel> wheel_named(std::string_view name) {
    for (std::size_t i = 0; i < WHEEL_NAMES.size(); ++i) {
        if (WHEEL_NAMES[i] == name) return static_cast<MouseWheel>(i);
    }
    return std::nullopt;
}

// A lower-case, trimmed name of one key: as a key name, or as an engine action.
Key::Value single_value(std::string name, bool action) {
    if (action) {
        if (auto button = mouse_action(name)) return *button;
    }
    if (auto wheel = wheel_named(name)) return *wheel;
    return key_value(std::move(name));
}

// The unsided modifier of a modifier's family; nothing for any other key.
std::optional<SpecialKey> modifier_family(SpecialKey key) {
    using enum SpecialKey;
    static constexpr SpecialKey FAMILIES[][3] = {{shift, shift_l, shift_r},
                                                 {ctrl, ctrl_l, ctrl_r},
                                                 {alt, alt_l, alt_r},
                                                 {cmd, cmd_l, cmd_r}};
    for (const auto& family : FAMILIES) {
        for (SpecialKey member : family) {
            if (member == key) return family[0];
        }
    }
    return std::nullopt;
}

// The parts of a name joined by "+", blanks around each trimmed ("ctrl + a": "ctrl", "a"); a
// final "++" ends in the plus key itself. Nothing when a part is empty ("+", "a+"): the name is
// one key.
std::optional<std::vector<std::string_view>> plus_parts(std::string_view name) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t plus = name.find('+', start);
        parts.push_back(trim_blanks(name.substr(start, plus - start)));
        if (plus == std::string_view::npos) break;
        start = plus + 1;
    }
    const std::size_t count = parts.size();
    if (count >= 3 && parts[count - 1].empty() && parts[count - 2].empty()) {
        parts.pop_back();
        parts.back() = "+";
    }
    if (parts.size() < 2) return std::nullopt;
    for (std::string_view part : parts) {
        if (part.empty()) return std::nullopt;
    }
    return parts;
}

// A chord read from its parts: each but the last a modifier, none twice, and the last a key that
// `base_of` knows and that is neither a modifier nor a chord.
template <typename ModifierOf, typename BaseOf>
std::optional<std::pair<std::vector<SpecialKey>, Key>> chord_parts(std::string_view name,
                                                                   ModifierOf modifier_of,
                                                                   BaseOf base_of) {
    auto parts = plus_parts(name);
    if (!parts) return std::nullopt;
    std::vector<SpecialKey> modifiers;
    for (std::size_t i = 0; i + 1 < parts->size(); ++i) {
        std::optional<SpecialKey> modifier = modifier_of((*parts)[i]);
        if (!modifier || !is_modifier(*modifier) ||
            std::find(modifiers.begin(), modifiers.end(), *modifier) != modifiers.end()) {
            return std::nullopt;
        }
        modifiers.push_back(*modifier);
    }
    std::optional<Key> base = base_of(parts->back());
    if (!base || base->is_modifier() || !base->modifiers().empty() ||
        std::holds_alternative<PlatformKeyName>(base->value())) {
        return std::nullopt;
    }
    return std::pair{std::move(modifiers), std::move(*base)};
}

// "a+b" joined: the modifiers' names and the base's, in order.
template <typename NameOf>
std::string joined(const Chord& chord, NameOf name_of, const std::string& base) {
    std::string text;
    for (SpecialKey modifier : chord.modifiers) text += name_of(modifier) + "+";
    return text + base;
}

}  // namespace

bool Chord::operator==(const Chord& other) const {
    return modifiers == other.modifiers && *base == *other.base;
}

bool is_modifier(SpecialKey key) {
    return modifier_family(key).has_value();
}

SpecialKey unsided_modifier(SpecialKey key) {
    return modifier_family(key).value_or(key);
}

bool modifier_covers(SpecialKey wanted, SpecialKey held) {
    if (wanted == held) return true;
    auto family = modifier_family(wanted);
    return family && family == modifier_family(held) && (wanted == *family || held == *family);
}

std::string_view wheel_name(MouseWheel wheel) {
    return WHEEL_NAMES[static_cast<std::size_t>(wheel)];
}

std::span<const SpecialKeyRow> special_key_rows() {
    return SPECIAL_KEYS;
}

const SpecialKeyRow& row_of(SpecialKey key) {
    return SPECIAL_KEYS[static_cast<std::size_t>(key)];
}

std::optional<SpecialKey> special_key_for_virtual_key(unsigned virtual_key) {
    return reported_key(virtual_key, &SpecialKeyRow::virtual_key);
}

std::optional<SpecialKey> special_key_for_keysym(unsigned long keysym) {
    return reported_key(keysym, &SpecialKeyRow::keysym);
}

std::string display_name(SpecialKey key) {
    const SpecialKeyRow& row = row_of(key);
    return std::string(row.display.empty() ? to_upper_unicode(row.symbolic) : row.display);
}

std::string canonical_name(SpecialKey key) {
    return to_lower_unicode(display_name(key));
}

std::span<const ButtonRow> button_rows() {
    return BUTTONS;
}

Key::Key(Value value) : _value(std::move(value)) {
    _name = std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, SpecialKey>) {
                return canonical_name(v);
            } else if constexpr (std::is_same_v<T, CharacterKey>) {
                return utf8_from_code_point(v.code);
            } else if constexpr (std::is_same_v<T, VirtualKeyCode>) {
                return "vk_" + std::to_string(v.code);
            } else if constexpr (std::is_same_v<T, MouseButton>) {
                return std::string(button_row(v).canonical);
            } else if constexpr (std::is_same_v<T, MouseWheel>) {
                return std::string(wheel_name(v));
            } else if constexpr (std::is_same_v<T, Chord>) {
                return joined(v, canonical_name, v.base->name());
            } else {
                return v.name;
            }
        },
        _value);
}

Key Key::parse_action(std::string_view action) {
    return _parse(lower_trimmed(action), true);
}

Key Key::parse_key(std::string_view name) {
    return _parse(lower_trimmed(name), false);
}

// The base of a chord is read as an engine action, whichever the chord is read as: "ctrl+
// mouse_left" is a chord in a key list too.
Key Key::_parse(std::string name, bool action) {
    auto chord = chord_parts(name, special_key_named, [](std::string_view base) {
        return std::optional(Key(single_value(std::string(base), true)));
    });
    if (chord) return Key::chord(std::move(chord->first), chord->second);
    return Key(single_value(std::move(name), action));
}

std::optional<Key> Key::parse_button(std::string_view name) {
    for (const ButtonRow& row : BUTTONS) {
        if (row.press_name == name && named_as_button(row)) return Key(row.button);
    }
    return std::nullopt;
}

std::optional<Key> Key::parse_display_name(std::string_view name) {
    if (name.empty()) return std::nullopt;
    const auto modifier_of = [](std::string_view part) {
        return special_key_displayed(to_upper_unicode(part));
    };
    if (auto chord = chord_parts(name, modifier_of, parse_display_name)) {
        return Key::chord(std::move(chord->first), chord->second);
    }
    const std::string upper = to_upper_unicode(name);
    if (auto button = button_displayed(upper)) return Key(*button);
    if (auto wheel = wheel_named(to_lower_unicode(name))) return Key(*wheel);
    if (auto special = special_key_displayed(upper)) return Key(*special);
    if (auto code = single_character(name)) {
        auto lower = single_character(to_lower_unicode(name));
        return Key(CharacterKey{lower ? *lower : *code});
    }
    constexpr std::string_view VK_PREFIX = "VK_";
    if (!upper.starts_with(VK_PREFIX)) return std::nullopt;
    auto code = display_virtual_key(std::string_view(upper).substr(VK_PREFIX.size()));
    if (!code) return std::nullopt;
    return Key(VirtualKeyCode{*code});
}

Key Key::button(MouseButton button) {
    return Key(button);
}

Key Key::wheel(MouseWheel wheel) {
    return Key(wheel);
}

Key Key::chord(std::vector<SpecialKey> modifiers, const Key& base) {
    if (modifiers.empty()) return base;
    return Key(Chord{std::move(modifiers), std::make_shared<const Key>(base)});
}

Key Key::from_report(const ListenerKey& report) {
    if (const auto* special = std::get_if<SpecialKey>(&report)) return Key(*special);
    if (const auto* button = std::get_if<MouseButton>(&report)) return Key(*button);
    if (const auto* wheel = std::get_if<MouseWheel>(&report)) return Key(*wheel);
    const KeyCode& code = std::get<KeyCode>(report);
    const unsigned vk = code.has_vk() ? static_cast<unsigned>(*code.vk) : 0;
    if (auto character = reported_character(code)) return Key(CharacterKey{*character, vk});
    if (vk > 0 && vk <= 0xFE) return Key(VirtualKeyCode{vk});
    // Nothing this program could bind or press: kept under the listener's text form.
    return Key(PlatformKeyName{describe(report)});
}

std::string Key::display_name() const {
    return std::visit(
        [&](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, SpecialKey>) {
                return dravolin::display_name(v);
            } else if constexpr (std::is_same_v<T, CharacterKey>) {
                return character_display(v.code);
            } else if constexpr (std::is_same_v<T, VirtualKeyCode>) {
                return "VK_" + std::to_string(v.code);
            } else if constexpr (std::is_same_v<T, MouseButton>) {
                return std::string(button_row(v).display);
            } else if constexpr (std::is_same_v<T, MouseWheel>) {
                return to_upper_unicode(wheel_name(v));
            } else if constexpr (std::is_same_v<T, Chord>) {
                return joined(v, dravolin::display_name, v.base->display_name());
            } else {
                return v.name;
            }
        },
        _value);
}

const std::string& Key::press_name() const {
    if (const auto* button = std::get_if<MouseButton>(&_value)) {
        static const std::array<std::string, BUTTONS.size()> PRESS_NAMES = [] {
            std::array<std::string, BUTTONS.size()> names;
            for (std::size_t i = 0; i < BUTTONS.size(); ++i) names[i] = BUTTONS[i].press_name;
            return names;
        }();
        return PRESS_NAMES[static_cast<std::size_t>(*button)];
    }
    return _name;
}

bool Key::is_click() const {
    if (const auto* chord = std::get_if<Chord>(&_value)) return chord->base->is_click();
    return std::holds_alternative<MouseButton>(_value) || is_wheel();
}

bool Key::is_modifier() const {
    const auto* special = std::get_if<SpecialKey>(&_value);
    return special != nullptr && dravolin::is_modifier(*special);
}

std::span<const SpecialKey> Key::modifiers() const {
    if (const auto* chord = std::get_if<Chord>(&_value)) return chord->modifiers;
    return {};
}

const Key& Key::base() const {
    if (const auto* chord = std::get_if<Chord>(&_value)) return *chord->base;
    return *this;
}

std::vector<Key> Key::parts() const {
    std::vector<Key> keys;
    for (SpecialKey modifier : modifiers()) keys.push_back(Key(modifier));
    keys.push_back(base());
    return keys;
}

bool Key::has_button_name() const {
    const auto* button = std::get_if<MouseButton>(&_value);
    return button != nullptr && named_as_button(button_row(*button));
}

bool Key::matches(const ListenerKey& report) const {
    const auto* code = std::get_if<KeyCode>(&report);
    if (const auto* character = std::get_if<CharacterKey>(&_value)) {
        if (!code) return false;
        if (code->character) return reported_character(*code) == character->code;
        return character->captured_vk != 0 && code->has_vk() &&
               static_cast<unsigned>(*code->vk) == character->captured_vk;
    }
    if (const auto* virtual_key = std::get_if<VirtualKeyCode>(&_value)) {
        return code && code->has_vk() && static_cast<unsigned>(*code->vk) == virtual_key->code;
    }
    if (const auto* special = std::get_if<SpecialKey>(&_value)) {
        const auto* reported = std::get_if<SpecialKey>(&report);
        return reported && *reported == *special;
    }
    if (const auto* button = std::get_if<MouseButton>(&_value)) {
        const auto* reported = std::get_if<MouseButton>(&report);
        return reported && *reported == *button;
    }
    if (const auto* wheel = std::get_if<MouseWheel>(&_value)) {
        const auto* reported = std::get_if<MouseWheel>(&report);
        return reported && *reported == *wheel;
    }
    return false;
}

}  // namespace dravolin
