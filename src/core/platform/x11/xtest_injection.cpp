#include "core/platform/x11/xtest_injection.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/platform/x11/injected_events.hpp"
#include "core/platform/x11/keysym_characters.hpp"
#include "core/text/unicode_text.hpp"

namespace dravolin {

namespace {

// Windows virtual-key codes, for "vk_<code>" names captured on Windows or stored in a profile
// made there. Letters, digits, F-keys and the keypad digits are ranges, handled below.
constexpr std::pair<unsigned, KeySym> VIRTUAL_KEY_KEYSYMS[] = {
    {0x08, XK_BackSpace},    {0x09, XK_Tab},         {0x0C, XK_Clear},
    {0x0D, XK_Return},       {0x10, XK_Shift_L},     {0x11, XK_Control_L},
    {0x12, XK_Alt_L},        {0x13, XK_Pause},       {0x14, XK_Caps_Lock},
    {0x1B, XK_Escape},       {0x20, XK_space},       {0x21, XK_Prior},
    {0x22, XK_Next},         {0x23, XK_End},         {0x24, XK_Home},
    {0x25, XK_Left},         {0x26, XK_Up},          {0x27, XK_Right},
    {0x28, XK_Down},         {0x2C, XK_Print},       {0x2D, XK_Insert},
    {0x2E, XK_Delete},       {0x5B, XK_Super_L},     {0x5C, XK_Super_R},
    {0x5D, XK_Menu},         {0x6A, XK_KP_Multiply}, {0x6B, XK_KP_Add},
    {0x6C, XK_KP_Separator}, {0x6D, XK_KP_Subtract}, {0x6E, XK_KP_Decimal},
    {0x6F, XK_KP_Divide},    {0x90, XK_Num_Lock},    {0x91, XK_Scroll_Lock},
    {0xA0, XK_Shift_L},      {0xA1, XK_Shift_R},     {0xA2, XK_Control_L},
    {0xA3, XK_Control_R},    {0xA4, XK_Alt_L},       {0xA5, XK_Alt_R},
    {0xBA, XK_semicolon},    {0xBB, XK_equal},       {0xBC, XK_comma},
    {0xBD, XK_minus},        {0xBE, XK_period},      {0xBF, XK_slash},
    {0xC0, XK_grave},        {0xDB, XK_bracketleft}, {0xDC, XK_backslash},
    {0xDD, XK_bracketright}, {0xDE, XK_apostrophe},
};

KeySym keysym_for_virtual_key(unsigned vk) {
    if (vk >= 0x41 && vk <= 0x5A) return XK_a + (vk - 0x41);
    if (vk >= 0x30 && vk <= 0x39) return XK_0 + (vk - 0x30);
    if (vk >= 0x60 && vk <= 0x69) return XK_KP_0 + (vk - 0x60);
    if (vk >= 0x70 && vk <= 0x87) return XK_F1 + (vk - 0x70);
    for (auto [code, keysym] : VIRTUAL_KEY_KEYSYMS) {
        if (code == vk) return keysym;
    }
    return NoSymbol;
}

KeySym keysym_for_character(char32_t code) {
    if (code < 0x20 || (code >= 0x7F && code < 0xA0)) return NoSymbol;
    // Latin-1 keysyms equal their code points; every other character has a Unicode keysym.
    if (code <= 0xFF) return code;
    return 0x01000000 | code;
}

// The X button number of a mouse button.
unsigned button_number(MouseButton button) {
    constexpr unsigned NUMBERS[] = {1, 3, 2, 8, 9};  // left, right, middle, x1, x2
    return NUMBERS[static_cast<std::size_t>(button)];
}

// The X button number of a wheel notch: the core protocol's buttons 4 to 7.
unsigned wheel_button_number(MouseWheel wheel) {
    constexpr unsigned NUMBERS[] = {4, 5, 6, 7};  // up, down, left, right
    return NUMBERS[static_cast<std::size_t>(wheel)];
}

// A keysym's name as X spells it: "Print" for "print".
KeySym keysym_named(const std::string& name) {
    KeySym keysym = XStringToKeysym(name.c_str());
    if (keysym != NoSymbol || name.empty() || name[0] < 'a' || name[0] > 'z') return keysym;
    std::string capitalised = name;
    capitalised[0] = static_cast<char>(name[0] - 'a' + 'A');
    return XStringToKeysym(capitalised.c_str());
}

}  // namespace

std::unique_ptr<InjectionBackend> create_platform_injection() {
    return XTestInjection::open();
}

std::unique_ptr<XTestInjection> XTestInjection::open(const char* display_name) {
    Display* display = XOpenDisplay(display_name);
    if (display == nullptr) return nullptr;
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) {
        XCloseDisplay(display);
        return nullptr;
    }
    return std::unique_ptr<XTestInjection>(new XTestInjection(display));
}

XTestInjection::XTestInjection(_XDisplay* display) : _display(display) {
    // A button beyond the pointer's count would be refused with an X error, which ends the
    // process under Xlib's default error handler; such buttons are treated as unknown instead.
    unsigned char map[256];
    _button_count = static_cast<unsigned>(XGetPointerMapping(_display, map, sizeof map));
    _spare_bindings_atom = XInternAtom(_display, SPARE_BINDINGS_PROPERTY, False);
}

XTestInjection::~XTestInjection() {
    std::lock_guard lock(_mutex);
    for (auto& [keysym, key] : _held) {
        _send_key(key.keycode, false);
        if (key.spare) _set_keysym(key.keycode, NoSymbol);
    }
    XCloseDisplay(_display);
}

std::string XTestInjection::name() const {
    return "XTest";
}

bool XTestInjection::press(const Key& key) {
    return _key(key, true);
}

bool XTestInjection::release(const Key& key) {
    return _key(key, false);
}

bool XTestInjection::can_press(const Key& key) const {
    if (const auto* button = std::get_if<MouseButton>(&key.value())) {
        return _has_button(button_number(*button));
    }
    if (const auto* wheel = std::get_if<MouseWheel>(&key.value())) {
        return _has_button(wheel_button_number(*wheel));
    }
    return keysym_for(key) != NoSymbol;
}

KeySym XTestInjection::keysym_for(const Key& key) {
    return std::visit(
        [](const auto& value) -> KeySym {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, SpecialKey>) {
                return row_of(value).keysym;
            } else if constexpr (std::is_same_v<T, CharacterKey>) {
                return keysym_for_character(value.code);
            } else if constexpr (std::is_same_v<T, VirtualKeyCode>) {
                return keysym_for_virtual_key(value.code);
            } else if constexpr (std::is_same_v<T, PlatformKeyName>) {
                // Names of other keys, as the listener names them ("print", "kp_enter"...).
                return keysym_named(value.name);
            } else {
                return NoSymbol;  // a mouse button, a wheel notch or a chord
            }
        },
        key.value());
}

std::string XTestInjection::key_name_for(unsigned long keysym) {
    if (keysym == NoSymbol) return {};
    for (const SpecialKeyRow& row : special_key_rows()) {
        if (row.keysym == keysym) return canonical_name(row.key);
    }
    if (auto code = x11::keysym_code_point(keysym)) return utf8_from_code_point(*code);
    const char* name = XKeysymToString(keysym);
    return name != nullptr ? to_lower_unicode(name) : "keysym " + std::to_string(keysym);
}

// A wheel notch is a press and release of its button at once; its release sends nothing.
bool XTestInjection::_key(const Key& key, bool down) {
    if (const auto* button = std::get_if<MouseButton>(&key.value())) {
        return _button(button_number(*button), down);
    }
    if (const auto* wheel = std::get_if<MouseWheel>(&key.value())) {
        const unsigned number = wheel_button_number(*wheel);
        if (!down) return _has_button(number);
        return _button(number, true) && _button(number, false);
    }
    KeySym keysym = keysym_for(key);
    if (keysym == NoSymbol) return false;
    std::lock_guard lock(_mutex);
    return down ? _press(keysym) : _release(keysym);
}

// A press of a key that is already down (a repeat) goes to the same keycode.
bool XTestInjection::_press(unsigned long keysym) {
    auto held = _held.find(keysym);
    if (held == _held.end()) {
        unsigned keycode = _keycode_for(keysym);
        bool spare = keycode == 0;
        if (spare) keycode = _bind_spare_keycode(keysym);
        if (keycode == 0) return false;
        held = _held.emplace(keysym, HeldKey{keycode, spare}).first;
    }
    _send_key(held->second.keycode, true);
    return true;
}

// The release goes to the keycode that was pressed, even if the keymap changed meanwhile.
bool XTestInjection::_release(unsigned long keysym) {
    auto held = _held.find(keysym);
    if (held == _held.end()) {
        // Not pressed through here: release whichever key produces the keysym, if any.
        unsigned keycode = _keycode_for(keysym);
        if (keycode != 0) _send_key(keycode, false);
        return true;
    }
    _send_key(held->second.keycode, false);
    if (held->second.spare) _set_keysym(held->second.keycode, NoSymbol);
    _held.erase(held);
    return true;
}

bool XTestInjection::_has_button(unsigned button) const {
    return button != 0 && button <= _button_count;
}

bool XTestInjection::_button(unsigned button, bool down) {
    if (!_has_button(button)) return false;
    std::lock_guard lock(_mutex);
    x11::record_injected(true, button, down);
    XTestFakeButtonEvent(_display, button, down ? True : False, CurrentTime);
    XFlush(_display);
    return true;
}

// A keysym that no key of the current keymap produces is put on a keycode that has no symbols
// for the time of the press, the way xdotool types such characters.
unsigned XTestInjection::_bind_spare_keycode(unsigned long keysym) {
    int min_keycode = 0, max_keycode = 0, per_keycode = 0;
    XDisplayKeycodes(_display, &min_keycode, &max_keycode);
    int count = max_keycode - min_keycode + 1;
    KeySym* map =
        XGetKeyboardMapping(_display, static_cast<::KeyCode>(min_keycode), count, &per_keycode);
    if (map == nullptr) return 0;
    unsigned found = 0;
    for (int keycode = max_keycode; keycode >= min_keycode && found == 0; --keycode) {
        const KeySym* symbols = map + (keycode - min_keycode) * per_keycode;
        bool empty = true;
        for (int i = 0; i < per_keycode; ++i) empty = empty && symbols[i] == NoSymbol;
        bool ours = false;
        for (auto& [bound, key] : _held) ours = ours || key.keycode == unsigned(keycode);
        if (empty && !ours) found = static_cast<unsigned>(keycode);
    }
    XFree(map);
    if (found != 0) _set_keysym(found, keysym);
    return found;
}

void XTestInjection::_set_keysym(unsigned keycode, unsigned long keysym) {
    KeySym symbols[1] = {keysym};
    XChangeKeyboardMapping(_display, static_cast<int>(keycode), 1, symbols, 1);
    std::erase_if(_spare_bindings, [&](const auto& bound) { return bound.first == keycode; });
    if (keysym != NoSymbol) _spare_bindings.emplace_back(keycode, keysym);
    _name_spare_bindings();
    // The mapping must be in place before the key event that relies on it is processed.
    XSync(_display, False);
}

// Goes out with the mapping change, in the same flush: no round trip of its own.
void XTestInjection::_name_spare_bindings() {
    Window root = DefaultRootWindow(_display);
    if (_spare_bindings.empty()) {
        XDeleteProperty(_display, root, _spare_bindings_atom);
        return;
    }
    std::vector<long> pairs;  // format 32 travels as long in Xlib
    for (auto [keycode, keysym] : _spare_bindings) {
        pairs.push_back(static_cast<long>(keycode));
        pairs.push_back(static_cast<long>(keysym));
    }
    XChangeProperty(_display, root, _spare_bindings_atom, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(pairs.data()),
                    static_cast<int>(pairs.size()));
}

// The server tells every client about keymap changes; this connection selects no other events,
// so anything queued is a mapping change to apply to Xlib's cached keymap. Only events already
// read are looked at: each flush reads what the server sent, so a change is seen by the next
// press at the latest, and a press costs no extra read from the socket.
void XTestInjection::_refresh_keymap_if_changed() {
    while (XEventsQueued(_display, QueuedAlready) > 0) {
        XEvent event;
        XNextEvent(_display, &event);
        if (event.type != MappingNotify) continue;
        XRefreshKeyboardMapping(&event.xmapping);
        _keycodes.clear();
    }
}

// XKeysymToKeycode walks the whole keymap, which after every sleep is no longer in the cache;
// the few keys a run presses are remembered until the keymap changes.
unsigned XTestInjection::_keycode_for(unsigned long keysym) {
    _refresh_keymap_if_changed();
    for (auto [known, keycode] : _keycodes) {
        if (known == keysym) return keycode;
    }
    unsigned keycode = XKeysymToKeycode(_display, keysym);
    if (keycode != 0) _keycodes.emplace_back(keysym, keycode);
    return keycode;
}

void XTestInjection::_send_key(unsigned keycode, bool down) {
    x11::record_injected(false, keycode, down);
    XTestFakeKeyEvent(_display, keycode, down ? True : False, CurrentTime);
    XFlush(_display);
}

}  // namespace dravolin
