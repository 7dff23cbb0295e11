#include "core/platform/x11/xinput_listeners.hpp"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <array>
#include <optional>
#include <utility>

#include "core/keys/key.hpp"
#include "core/platform/x11/keysym_characters.hpp"
#include "core/text/unicode_text.hpp"

namespace dravolin::x11 {

namespace {

// Keysyms of keys that the table presses with another keysym.
std::optional<SpecialKey> special_key_for(KeySym sym) {
    static constexpr std::pair<KeySym, SpecialKey> TWINS[] = {
        {XK_KP_Enter, SpecialKey::enter},
        {XK_ISO_Left_Tab, SpecialKey::tab},
        {XK_Mode_switch, SpecialKey::alt_gr},
    };
    for (auto [twin, key] : TWINS) {
        if (twin == sym) return key;
    }
    return special_key_for_keysym(sym);
}

std::optional<std::string> character_for(KeySym sym) {
    auto code_point = keysym_code_point(sym);
    if (!code_point) return std::nullopt;
    return utf8_from_code_point(*code_point);
}

// Windows virtual-key codes by the key's place on a US keyboard, as Windows assigns them to
// digits, punctuation and keypad keys. Indexed by the evdev code (X keycode - 8).
std::optional<int> vk_by_position(unsigned evdev) {
    static constexpr std::pair<unsigned, int> PLACES[] = {
        {2, '1'},   {3, '2'},   {4, '3'},   {5, '4'},   {6, '5'},   {7, '6'},   {8, '7'},
        {9, '8'},   {10, '9'},  {11, '0'},  {12, 0xBD}, {13, 0xBB}, {16, 'Q'},  {17, 'W'},
        {18, 'E'},  {19, 'R'},  {20, 'T'},  {21, 'Y'},  {22, 'U'},  {23, 'I'},  {24, 'O'},
        {25, 'P'},  {26, 0xDB}, {27, 0xDD}, {30, 'A'},  {31, 'S'},  {32, 'D'},  {33, 'F'},
        {34, 'G'},  {35, 'H'},  {36, 'J'},  {37, 'K'},  {38, 'L'},  {39, 0xBA}, {40, 0xDE},
        {41, 0xC0}, {43, 0xDC}, {44, 'Z'},  {45, 'X'},  {46, 'C'},  {47, 'V'},  {48, 'B'},
        {49, 'N'},  {50, 'M'},  {51, 0xBC}, {52, 0xBE}, {53, 0xBF}, {55, 0x6A}, {71, 0x67},
        {72, 0x68}, {73, 0x69}, {74, 0x6D}, {75, 0x64}, {76, 0x65}, {77, 0x66}, {78, 0x6B},
        {79, 0x61}, {80, 0x62}, {81, 0x63}, {82, 0x60}, {83, 0x6E}, {86, 0xE2}, {98, 0x6F},
    };
    for (auto [place, vk] : PLACES) {
        if (place == evdev) return vk;
    }
    return std::nullopt;
}

// Letters take the code of the letter they type, as Windows does on any Latin layout; other
// keys take the code of their place.
std::optional<int> vk_for(KeySym sym, unsigned keycode) {
    if (sym >= XK_a && sym <= XK_z) return static_cast<int>('A' + (sym - XK_a));
    if (sym >= XK_A && sym <= XK_Z) return static_cast<int>(sym);
    if (keycode < 8) return std::nullopt;
    return vk_by_position(keycode - 8);
}

KeySym base_keysym(Display* display, unsigned keycode) {
    XkbStateRec state{};
    unsigned group = XkbGetState(display, XkbUseCoreKbd, &state) == Success ? state.group : 0;
    KeySym sym = XkbKeycodeToKeysym(display, static_cast<::KeyCode>(keycode), group, 0);
    if (sym == NoSymbol && group != 0) {
        sym = XkbKeycodeToKeysym(display, static_cast<::KeyCode>(keycode), 0, 0);
    }
    return sym;
}

ListenerKey listener_key_for(Display* display, unsigned keycode) {
    KeySym sym = base_keysym(display, keycode);
    if (auto special = special_key_for(sym)) return *special;
    return dravolin::KeyCode{character_for(sym), vk_for(sym, keycode)};
}

std::optional<MouseButton> button_for(int detail) {
    switch (detail) {
        case 1:
            return MouseButton::left;
        case 2:
            return MouseButton::middle;
        case 3:
            return MouseButton::right;
        case 8:
            return MouseButton::x1;
        case 9:
            return MouseButton::x2;
        default:
            return std::nullopt;  // the wheel (4 to 7) and buttons beyond the five
    }
}

std::pair<int, int> pointer_position(Display* display) {
    Window root = 0, child = 0;
    int root_x = 0, root_y = 0, window_x = 0, window_y = 0;
    unsigned mask = 0;
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &root_x, &root_y, &window_x,
                  &window_y, &mask);
    return {root_x, root_y};
}

// The core protocol's wheel buttons: 4 up, 5 down, 6 left, 7 right.
std::optional<MouseWheel> wheel_for(int detail) {
    if (detail < 4 || detail > 7) return std::nullopt;
    return static_cast<MouseWheel>(detail - 4);
}

// Each notch is a press and release of its button: the press is the notch.
void report_raw_button(Display* display, const XIRawEvent& raw, const MouseHandlers& handlers) {
    const bool pressed = raw.evtype == XI_RawButtonPress;
    if (auto wheel = wheel_for(raw.detail)) {
        if (!pressed || !handlers.on_wheel) return;
        auto [x, y] = pointer_position(display);
        handlers.on_wheel(x, y, *wheel);
        return;
    }
    auto button = button_for(raw.detail);
    if (!button || !handlers.on_click) return;
    auto [x, y] = pointer_position(display);
    handlers.on_click(x, y, *button, pressed);
}

}  // namespace

bool XInputKeyboardListener::start(KeyboardHandlers handlers) {
    return _source.start(XInputSource::Kind::keys, [handlers = std::move(handlers)](
                                                       Display* display, const XIRawEvent& raw) {
        ListenerKey key = listener_key_for(display, static_cast<unsigned>(raw.detail));
        const auto& handler =
            raw.evtype == XI_RawKeyPress ? handlers.on_press : handlers.on_release;
        if (handler) handler(key);
    });
}

void XInputKeyboardListener::stop() {
    _source.stop();
}

bool XInputMouseListener::start(MouseHandlers handlers) {
    return _source.start(XInputSource::Kind::buttons,
                         [handlers = std::move(handlers)](Display* display, const XIRawEvent& raw) {
                             report_raw_button(display, raw, handlers);
                         });
}

void XInputMouseListener::stop() {
    _source.stop();
}

}  // namespace dravolin::x11

namespace dravolin {

ListenerFactory platform_listener_factory() {
    return make_listener_factory<x11::XInputKeyboardListener, x11::XInputMouseListener>();
}

bool platform_listeners_available() {
    return x11::XInputSource::available();
}

}  // namespace dravolin
