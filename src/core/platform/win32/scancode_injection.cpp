#include "core/platform/win32/scancode_injection.hpp"

#include <windows.h>

#include "core/log.hpp"

namespace dravolin {

namespace {

// Control characters would map to their Ctrl+letter keys.
std::optional<BYTE> virtual_key_for_character(char32_t character) {
    if (character < 0x20 || character == 0x7F || character > 0xFFFF) return std::nullopt;
    // The low byte is the key that types the character; the shift state in the high byte is
    // not pressed: a one-character name stands for that character's key.
    SHORT key_and_shift = VkKeyScanW(static_cast<WCHAR>(character));
    if (key_and_shift == -1) return std::nullopt;
    return static_cast<BYTE>(key_and_shift & 0xFF);
}

std::optional<BYTE> virtual_key_for(const Key& key) {
    if (const auto* special = std::get_if<SpecialKey>(&key.value())) {
        return static_cast<BYTE>(row_of(*special).virtual_key);
    }
    if (const auto* code = std::get_if<VirtualKeyCode>(&key.value())) {
        return static_cast<BYTE>(code->code);
    }
    if (const auto* character = std::get_if<CharacterKey>(&key.value())) {
        return virtual_key_for_character(character->code);
    }
    return std::nullopt;  // a mouse button, or a name no Windows key has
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

struct ButtonFlags {
    DWORD down;
    DWORD up;
    DWORD data;  // which extra button
};

// In the order of MouseButton.
constexpr ButtonFlags BUTTON_FLAGS[] = {
    {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, 0},
    {MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP, 0},
    {MOUSEEVENTF_MIDDLEDOWN, MOUSEEVENTF_MIDDLEUP, 0},
    {MOUSEEVENTF_XDOWN, MOUSEEVENTF_XUP, XBUTTON1},
    {MOUSEEVENTF_XDOWN, MOUSEEVENTF_XUP, XBUTTON2},
};

}  // namespace

std::unique_ptr<InjectionBackend> create_platform_injection() {
    return std::make_unique<ScancodeInjection>();
}

std::optional<ScancodeInjection::KeyStroke> ScancodeInjection::key_for(const Key& key) {
    auto vk = virtual_key_for(key);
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

bool ScancodeInjection::press(const Key& key) {
    return _key(key, true);
}

bool ScancodeInjection::release(const Key& key) {
    return _key(key, false);
}

bool ScancodeInjection::can_press(const Key& key) const {
    return std::holds_alternative<MouseButton>(key.value()) || key.is_wheel() ||
           key_for(key).has_value();
}

bool ScancodeInjection::_button(MouseButton button, bool down) {
    const ButtonFlags& flags = BUTTON_FLAGS[static_cast<std::size_t>(button)];
    return _mouse(down ? flags.down : flags.up, flags.data);
}

// One notch per press: WHEEL_DELTA away from the user (up) or to the right is positive.
bool ScancodeInjection::_wheel(MouseWheel wheel) {
    const bool vertical = wheel == MouseWheel::up || wheel == MouseWheel::down;
    const bool positive = wheel == MouseWheel::up || wheel == MouseWheel::right;
    const int delta = positive ? WHEEL_DELTA : -WHEEL_DELTA;
    return _mouse(vertical ? MOUSEEVENTF_WHEEL : MOUSEEVENTF_HWHEEL,
                  static_cast<std::uint32_t>(delta));
}

// A wheel notch turns on its press; its release sends nothing.
bool ScancodeInjection::_key(const Key& key, bool down) {
    if (const auto* button = std::get_if<MouseButton>(&key.value())) {
        return _button(*button, down);
    }
    if (const auto* wheel = std::get_if<MouseWheel>(&key.value())) {
        return !down || _wheel(*wheel);
    }
    auto stroke = key_for(key);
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
