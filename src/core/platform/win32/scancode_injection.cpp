#include "core/platform/win32/scancode_injection.hpp"

#include <windows.h>

#include "core/log.hpp"
#include "core/platform/key_name_parsing.hpp"

namespace dravolin {

namespace {

BYTE virtual_key_for_special(SpecialKey key) {
    using K = SpecialKey;
    if (key >= K::f1 && key <= K::f24) return static_cast<BYTE>(VK_F1 + int(key) - int(K::f1));
    switch (key) {
        case K::space:
            return VK_SPACE;
        case K::enter:
            return VK_RETURN;
        case K::tab:
            return VK_TAB;
        case K::backspace:
            return VK_BACK;
        case K::delete_:
            return VK_DELETE;
        case K::esc:
            return VK_ESCAPE;
        case K::caps_lock:
            return VK_CAPITAL;
        case K::shift:
            return VK_SHIFT;
        case K::shift_l:
            return VK_LSHIFT;
        case K::shift_r:
            return VK_RSHIFT;
        case K::ctrl:
            return VK_CONTROL;
        case K::ctrl_l:
            return VK_LCONTROL;
        case K::ctrl_r:
            return VK_RCONTROL;
        case K::alt:
            return VK_MENU;
        case K::alt_l:
            return VK_LMENU;
        case K::alt_r:
        case K::alt_gr:
            return VK_RMENU;
        case K::cmd:
        case K::cmd_l:
            return VK_LWIN;
        case K::cmd_r:
            return VK_RWIN;
        case K::up:
            return VK_UP;
        case K::down:
            return VK_DOWN;
        case K::left:
            return VK_LEFT;
        case K::right:
            return VK_RIGHT;
        case K::home:
            return VK_HOME;
        case K::end:
            return VK_END;
        case K::page_up:
            return VK_PRIOR;
        case K::page_down:
            return VK_NEXT;
        case K::insert:
            return VK_INSERT;
        case K::num_lock:
            return VK_NUMLOCK;
        case K::scroll_lock:
            return VK_SCROLL;
        case K::menu:
            return VK_APPS;
        case K::print_screen:
            return VK_SNAPSHOT;
        case K::pause:
            return VK_PAUSE;
        case K::media_play_pause:
            return VK_MEDIA_PLAY_PAUSE;
        case K::media_volume_mute:
            return VK_VOLUME_MUTE;
        case K::media_volume_down:
            return VK_VOLUME_DOWN;
        case K::media_volume_up:
            return VK_VOLUME_UP;
        case K::media_previous:
            return VK_MEDIA_PREV_TRACK;
        case K::media_next:
            return VK_MEDIA_NEXT_TRACK;
        default:
            return 0;  // the function keys, above
    }
}

std::optional<BYTE> virtual_key_for(const std::string& name) {
    if (auto key = named_key(name)) return virtual_key_for_special(*key);
    if (auto vk = virtual_key_code(name)) return static_cast<BYTE>(*vk);
    auto character = single_character(name);
    // Control characters would map to their Ctrl+letter keys.
    if (!character || *character < 0x20 || *character == 0x7F || *character > 0xFFFF) {
        return std::nullopt;
    }
    // The low byte is the key that types the character; the shift state in the high byte is
    // not pressed: a one-character name stands for that character's key.
    SHORT key_and_shift = VkKeyScanW(static_cast<WCHAR>(*character));
    if (key_and_shift == -1) return std::nullopt;
    return static_cast<BYTE>(key_and_shift & 0xFF);
}

// Keys whose scan codes carry the 0xE0 prefix on every PC keyboard. MapVirtualKeyW reports the
// prefix itself on Windows, but Wine's answers omit it for most of these keys, and without
// KEYEVENTF_EXTENDEDKEY an arrow key would arrive as its keypad twin.
bool always_extended(BYTE vk) {
    switch (vk) {
        case VK_INSERT:
        case VK_DELETE:
        case VK_HOME:
        case VK_END:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
        case VK_RCONTROL:
        case VK_RMENU:
        case VK_LWIN:
        case VK_RWIN:
        case VK_APPS:
        case VK_DIVIDE:
        case VK_SNAPSHOT:
        case VK_VOLUME_MUTE:
        case VK_VOLUME_DOWN:
        case VK_VOLUME_UP:
        case VK_MEDIA_NEXT_TRACK:
        case VK_MEDIA_PREV_TRACK:
        case VK_MEDIA_PLAY_PAUSE:
            return true;
        default:
            return false;
    }
}

// The extra mouse buttons reach the keyboard backend by name, as captured from the mouse.
std::optional<DWORD> extra_button(const std::string& name) {
    if (name == "mouse_4") return XBUTTON1;
    if (name == "mouse_5") return XBUTTON2;
    return std::nullopt;
}

struct ButtonFlags {
    DWORD down;
    DWORD up;
};

std::optional<ButtonFlags> button_flags(const std::string& name) {
    if (name == "left") return ButtonFlags{MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP};
    if (name == "right") return ButtonFlags{MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP};
    if (name == "middle") return ButtonFlags{MOUSEEVENTF_MIDDLEDOWN, MOUSEEVENTF_MIDDLEUP};
    return std::nullopt;
}

}  // namespace

std::unique_ptr<InjectionBackend> create_platform_injection() {
    return std::make_unique<ScancodeInjection>();
}

std::optional<ScancodeInjection::KeyStroke> ScancodeInjection::key_for(const std::string& name) {
    auto vk = virtual_key_for(name);
    if (!vk) return std::nullopt;
    UINT scan = MapVirtualKeyW(*vk, MAPVK_VK_TO_VSC_EX);
    if ((scan & 0xFF) == 0) return std::nullopt;  // no key on this layout sends that code
    // Pause sends the sequence E1 1D 45, which one scan-code event cannot carry (1D alone is
    // Ctrl); it goes by its virtual key instead.
    bool by_virtual_key = *vk == VK_PAUSE;
    bool extended = (scan & 0xFF00) == 0xE000 || always_extended(*vk);
    return KeyStroke{*vk, static_cast<std::uint16_t>(scan & 0xFF), extended, by_virtual_key};
}

std::string ScancodeInjection::name() const {
    return "SendInput scan codes";
}

bool ScancodeInjection::key_down(const std::string& key) {
    return _key(key, true);
}

bool ScancodeInjection::key_up(const std::string& key) {
    return _key(key, false);
}

bool ScancodeInjection::button_down(const std::string& button) {
    auto flags = button_flags(button);
    return flags && _mouse(flags->down, 0);
}

bool ScancodeInjection::button_up(const std::string& button) {
    auto flags = button_flags(button);
    return flags && _mouse(flags->up, 0);
}

bool ScancodeInjection::can_press_key(const std::string& key) const {
    return extra_button(key).has_value() || key_for(key).has_value();
}

bool ScancodeInjection::can_press_button(const std::string& button) const {
    return button_flags(button).has_value();
}

bool ScancodeInjection::_key(const std::string& name, bool down) {
    if (auto button = extra_button(name)) {
        return _mouse(down ? MOUSEEVENTF_XDOWN : MOUSEEVENTF_XUP, *button);
    }
    auto stroke = key_for(name);
    if (!stroke) return false;
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    // Windows ignores wVk when KEYEVENTF_SCANCODE is set and derives the virtual key from the
    // scan code, as for a real keyboard; Wine needs it (with wVk 0 its Notepad receives nothing).
    input.ki.wVk = stroke->virtual_key;
    input.ki.wScan = stroke->scan_code;
    input.ki.dwFlags = (stroke->by_virtual_key ? 0 : KEYEVENTF_SCANCODE) |
                       (stroke->extended ? KEYEVENTF_EXTENDEDKEY : 0) |
                       (down ? 0 : KEYEVENTF_KEYUP);
    input.ki.dwExtraInfo = INJECTED_EVENT_MARKER;
    _sent(SendInput(1, &input, sizeof(INPUT)) == 1);
    return true;
}

bool ScancodeInjection::_mouse(std::uint32_t flags, std::uint32_t data) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.mouseData = data;  // dx, dy stay 0 and MOUSEEVENTF_MOVE unset: no movement
    input.mi.dwFlags = flags;
    input.mi.dwExtraInfo = INJECTED_EVENT_MARKER;
    _sent(SendInput(1, &input, sizeof(INPUT)) == 1);
    return true;
}

void ScancodeInjection::_sent(bool inserted) {
    if (inserted) {
        _refusing = false;
        return;
    }
    DWORD error = GetLastError();
    if (!_refusing.exchange(true)) {
        log_line("[InputHandler] SendInput inserted no event (error " + std::to_string(error) +
                 "); input is blocked, e.g. by a window running as administrator");
    }
}

}  // namespace dravolin
