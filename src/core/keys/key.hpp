#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/platform/listener_key.hpp"

namespace dravolin {

// One row per special key: every name it goes by and its code on each platform, so that names,
// parsing and both injection backends agree by construction.
struct SpecialKeyRow {
    SpecialKey key;
    std::string_view symbolic;  // the listeners' name ("shift_l"), also accepted as a key name
    std::string_view display;   // the upper-case name shown and stored ("L-SHIFT"); empty: none
    std::string_view alias;     // one more name the engine takes ("spacebar"); empty: none
    unsigned virtual_key;       // the Windows virtual-key code that presses it
    unsigned long keysym;       // the X11 keysym that presses it
};

// Every special key, in the order of SpecialKey.
std::span<const SpecialKeyRow> special_key_rows();
const SpecialKeyRow& row_of(SpecialKey key);

// The special key a listener reports for a platform code. Where an unsided modifier shares its
// code with a sided one, the sided one: X11 has only sided modifiers, and Windows reports the
// left Windows key as such.
std::optional<SpecialKey> special_key_for_virtual_key(unsigned virtual_key);
std::optional<SpecialKey> special_key_for_keysym(unsigned long keysym);

// The shown name: the row's display name, or the symbolic one upper-cased ("F13", "ALT_GR").
std::string display_name(SpecialKey key);
// The canonical name: the shown name lower-cased ("l-shift", "f13").
std::string canonical_name(SpecialKey key);

// One row per mouse button.
struct ButtonRow {
    MouseButton button;
    std::string_view display;    // "MOUSE_LEFT", "MOUSE_4": shown, stored for hotkeys
    std::string_view canonical;  // "mouse_left", "mouse_4": the button's own key name
    // What the injection backends and the held-input record call it: "left", "right", "middle"
    // are button names; the extra buttons go by the key names "mouse_4" and "mouse_5".
    std::string_view press_name;
};
std::span<const ButtonRow> button_rows();

// The modifiers a chord may hold: Shift, Ctrl, Alt and Win, either side or unsided.
bool is_modifier(SpecialKey key);
// A modifier without its side ("shift" for "l-shift"); any other key as it is.
SpecialKey unsided_modifier(SpecialKey key);
// Whether a held modifier is one a chord asks for: the same key, or either side of an unsided
// one (a platform that reports no side holds the unsided one, which covers either side).
bool modifier_covers(SpecialKey wanted, SpecialKey held);

// "wheel_up", "wheel_down", "wheel_left", "wheel_right": one notch per press.
std::string_view wheel_name(MouseWheel wheel);

// A key typed by what it is, parsed once from its name at the edges (a profile, the key entry,
// a capture) and handed to the injection backends as it is.
struct CharacterKey {
    char32_t code;  // lower case: the key that types it unshifted
    // The Windows virtual-key code of the key it was captured from, where a listener reported
    // one: a report that carries no character still matches by it. Not part of its identity.
    unsigned captured_vk = 0;
    bool operator==(const CharacterKey& other) const { return code == other.code; }
};
struct VirtualKeyCode {
    unsigned code;  // a Windows virtual-key code, 1 to 254
    bool operator==(const VirtualKeyCode&) const = default;
};
// A name no table here knows, left to the backend (X11 knows every keysym's name, "kp_enter").
struct PlatformKeyName {
    std::string name;
    bool operator==(const PlatformKeyName&) const = default;
};

class Key;

// Modifiers held while one other key or button is pressed ("ctrl+shift+f5", "ctrl+mouse_left").
struct Chord {
    std::vector<SpecialKey> modifiers;  // in the order written, each a modifier, none twice
    std::shared_ptr<const Key> base;    // never a modifier nor a chord
    bool operator==(const Chord& other) const;
};

// One key or mouse button, from a listener's report to the backend's press: it knows its names
// and whether a report is of it. Immutable once made, so it passes between threads freely.
class Key {
  public:
    using Value = std::variant<SpecialKey, CharacterKey, VirtualKeyCode, MouseButton,
                               PlatformKeyName, MouseWheel, Chord>;

    // An engine action: any case, blanks around it, the mouse action names ("Left Click",
    // "mouse_right"), the wheel names and the key aliases; modifiers joined to one other key by
    // "+" make a chord ("Ctrl + A" is "ctrl+a"). Never fails: an unknown name, or a chord with
    // anything but modifiers before its last key, stays a platform name.
    static Key parse_action(std::string_view action);
    // A key name, as the action but without the mouse action names.
    static Key parse_key(std::string_view name);
    // "left", "right" or "middle"; nothing for any other name.
    static std::optional<Key> parse_button(std::string_view name);
    // A display name, as a capture writes it (any case): "F6", "F13", "ALT_GR", "A", "VK_65",
    // "MOUSE_4", "WHEEL_UP", "CTRL+SHIFT+F5". Nothing for a name no capture writes.
    static std::optional<Key> parse_display_name(std::string_view name);
    static Key button(MouseButton button);
    static Key wheel(MouseWheel wheel);
    // The base pressed with the modifiers held, in that order; the base itself without any.
    static Key chord(std::vector<SpecialKey> modifiers, const Key& base);
    // The key a listener reported: what a capture takes.
    static Key from_report(const ListenerKey& report);

    const Value& value() const { return _value; }
    // The canonical name, one per key ("l-shift", "a", "vk_65", "left" the arrow, "mouse_left"
    // the button, "wheel_up", "ctrl+shift+f5").
    const std::string& name() const { return _name; }
    // The upper-case name shown and stored for hotkeys: "F6", "A", "MOUSE_LEFT", "VK_65".
    std::string display_name() const;
    // What the injection backends, the held-input record and messages call it ("left" for the
    // left button, "mouse_4" for a side button, the canonical name for a key).
    const std::string& press_name() const;
    // Whether it lands under the pointer: a mouse button, the wheel, or a chord of either.
    bool is_click() const;
    bool is_wheel() const { return std::holds_alternative<MouseWheel>(_value); }
    // A modifier alone, which a chord may hold.
    bool is_modifier() const;
    // A chord's modifiers (none for any other key) and the key pressed with them (the key
    // itself when it is no chord).
    std::span<const SpecialKey> modifiers() const;
    const Key& base() const;
    // What goes down for a press, in order: a chord's modifiers, then its base; else the key.
    std::vector<Key> parts() const;
    // Whether the backends know it by a button name ("left", "right", "middle") rather than a
    // key name, as the side buttons are.
    bool has_button_name() const;
    bool is_blank() const { return _name.empty(); }
    // Whether a listener's report is of this key: the same special key, button or wheel notch,
    // the same character whatever its case, else the same virtual-key code where the report has
    // no character or this key is a bare code. Never a chord: a report names one key, and the
    // modifiers held are the caller's to know.
    bool matches(const ListenerKey& report) const;

    bool operator==(const Key& other) const { return _value == other._value; }

  private:
    explicit Key(Value value);
    static Key _parse(std::string name, bool action);
    Value _value;
    std::string _name;
};

}  // namespace dravolin
