#include "core/platform/win32/hook_listeners.hpp"

#include <optional>
#include <string>
#include <utility>

#include "core/platform/win32/utf16.hpp"
#include "core/unicode_text.hpp"

namespace dravolin::win32 {

namespace {

std::optional<SpecialKey> special_key_for(DWORD vk) {
    if (vk >= VK_F1 && vk <= VK_F24) {
        return static_cast<SpecialKey>(static_cast<int>(SpecialKey::f1) + (vk - VK_F1));
    }
    static constexpr std::pair<DWORD, SpecialKey> KEYS[] = {
        {VK_SPACE, SpecialKey::space},
        {VK_RETURN, SpecialKey::enter},
        {VK_TAB, SpecialKey::tab},
        {VK_BACK, SpecialKey::backspace},
        {VK_DELETE, SpecialKey::delete_},
        {VK_ESCAPE, SpecialKey::esc},
        {VK_CAPITAL, SpecialKey::caps_lock},
        {VK_SHIFT, SpecialKey::shift},
        {VK_LSHIFT, SpecialKey::shift_l},
        {VK_RSHIFT, SpecialKey::shift_r},
        {VK_CONTROL, SpecialKey::ctrl},
        {VK_LCONTROL, SpecialKey::ctrl_l},
        {VK_RCONTROL, SpecialKey::ctrl_r},
        {VK_MENU, SpecialKey::alt},
        {VK_LMENU, SpecialKey::alt_l},
        {VK_RMENU, SpecialKey::alt_r},
        {VK_LWIN, SpecialKey::cmd_l},
        {VK_RWIN, SpecialKey::cmd_r},
        {VK_UP, SpecialKey::up},
        {VK_DOWN, SpecialKey::down},
        {VK_LEFT, SpecialKey::left},
        {VK_RIGHT, SpecialKey::right},
        {VK_HOME, SpecialKey::home},
        {VK_END, SpecialKey::end},
        {VK_PRIOR, SpecialKey::page_up},
        {VK_NEXT, SpecialKey::page_down},
        {VK_INSERT, SpecialKey::insert},
        {VK_NUMLOCK, SpecialKey::num_lock},
        {VK_SCROLL, SpecialKey::scroll_lock},
        {VK_APPS, SpecialKey::menu},
        {VK_SNAPSHOT, SpecialKey::print_screen},
        {VK_PAUSE, SpecialKey::pause},
        {VK_MEDIA_PLAY_PAUSE, SpecialKey::media_play_pause},
        {VK_VOLUME_MUTE, SpecialKey::media_volume_mute},
        {VK_VOLUME_DOWN, SpecialKey::media_volume_down},
        {VK_VOLUME_UP, SpecialKey::media_volume_up},
        {VK_MEDIA_PREV_TRACK, SpecialKey::media_previous},
        {VK_MEDIA_NEXT_TRACK, SpecialKey::media_next},
    };
    for (auto [key_vk, key] : KEYS) {
        if (key_vk == vk) return key;
    }
    return std::nullopt;
}

std::optional<std::string> character_of(wchar_t unit) {
    if (unit < 0x20 || unit == 0x7F || (unit >= 0xD800 && unit <= 0xDFFF)) return std::nullopt;
    auto text = utf16_to_utf8(std::wstring(1, unit));
    if (!text) return std::nullopt;
    // The table gives letters in upper case; the key's own character is the unshifted one.
    return to_lower_unicode(*text);
}

// What the key types without modifiers in the foreground window's layout. MapVirtualKeyEx does
// not touch the keyboard state, unlike ToUnicodeEx, which would eat a pending dead key.
std::optional<std::string> character_for(DWORD vk) {
    DWORD thread = GetWindowThreadProcessId(GetForegroundWindow(), nullptr);
    UINT mapped = MapVirtualKeyExW(vk, MAPVK_VK_TO_CHAR, GetKeyboardLayout(thread));
    return character_of(static_cast<wchar_t>(mapped & 0xFFFF));  // the top bit marks dead keys
}

ListenerKey listener_key_for(const HookEvent& event) {
    if (auto special = special_key_for(event.vk_code)) return *special;
    // Text sent with KEYEVENTF_UNICODE carries its character in the scan code.
    if (event.vk_code == VK_PACKET) {
        return KeyCode{character_of(static_cast<wchar_t>(event.scan_code)), std::nullopt};
    }
    return KeyCode{character_for(event.vk_code), static_cast<int>(event.vk_code)};
}

std::optional<std::pair<ListenerButton, bool>> button_for(const HookEvent& event) {
    switch (event.message) {
        case WM_LBUTTONDOWN:
            return std::pair{ListenerButton::left, true};
        case WM_LBUTTONUP:
            return std::pair{ListenerButton::left, false};
        case WM_RBUTTONDOWN:
            return std::pair{ListenerButton::right, true};
        case WM_RBUTTONUP:
            return std::pair{ListenerButton::right, false};
        case WM_MBUTTONDOWN:
            return std::pair{ListenerButton::middle, true};
        case WM_MBUTTONUP:
            return std::pair{ListenerButton::middle, false};
        case WM_XBUTTONDOWN:
        case WM_XBUTTONUP: {
            bool pressed = event.message == WM_XBUTTONDOWN;
            switch (HIWORD(event.mouse_data)) {
                case XBUTTON1:
                    return std::pair{ListenerButton::x1, pressed};
                case XBUTTON2:
                    return std::pair{ListenerButton::x2, pressed};
                default:
                    return std::nullopt;
            }
        }
        default:
            return std::nullopt;
    }
}

}  // namespace

bool HookKeyboardListener::start(KeyboardHandlers handlers) {
    return _hook.start(
        LowLevelHook::Kind::keyboard, [handlers = std::move(handlers)](const HookEvent& event) {
            bool pressed = event.message == WM_KEYDOWN || event.message == WM_SYSKEYDOWN;
            const auto& handler = pressed ? handlers.on_press : handlers.on_release;
            if (handler) handler(listener_key_for(event));
        });
}

void HookKeyboardListener::stop() {
    _hook.stop();
}

bool HookMouseListener::start(MouseHandlers handlers) {
    return _hook.start(
        LowLevelHook::Kind::mouse, [handlers = std::move(handlers)](const HookEvent& event) {
            auto button = button_for(event);
            if (!button || !handlers.on_click) return;
            handlers.on_click(event.point.x, event.point.y, button->first, button->second);
        });
}

void HookMouseListener::stop() {
    _hook.stop();
}

}  // namespace dravolin::win32

namespace dravolin {

ListenerFactory platform_listener_factory() {
    return make_listener_factory<win32::HookKeyboardListener, win32::HookMouseListener>();
}

// Low-level hooks are part of every desktop Windows; whether one installs shows only at start.
bool platform_listeners_available() {
    return true;
}

}  // namespace dravolin
