#include "core/platform/win32/hook_listeners.hpp"

#include <optional>
#include <string>
#include <utility>

#include "core/keys/key.hpp"
#include "core/platform/win32/utf16.hpp"
#include "core/text/unicode_text.hpp"

namespace dravolin::win32 {

namespace {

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
    if (auto special = special_key_for_virtual_key(event.vk_code)) return *special;
    // Text sent with KEYEVENTF_UNICODE carries its character in the scan code.
    if (event.vk_code == VK_PACKET) {
        return KeyCode{character_of(static_cast<wchar_t>(event.scan_code)), std::nullopt};
    }
    return KeyCode{character_for(event.vk_code), static_cast<int>(event.vk_code)};
}

std::optional<std::pair<MouseButton, bool>> button_for(const HookEvent& event) {
    switch (event.message) {
        case WM_LBUTTONDOWN:
            return std::pair{MouseButton::left, true};
        case WM_LBUTTONUP:
            return std::pair{MouseButton::left, false};
        case WM_RBUTTONDOWN:
            return std::pair{MouseButton::right, true};
        case WM_RBUTTONUP:
            return std::pair{MouseButton::right, false};
        case WM_MBUTTONDOWN:
            return std::pair{MouseButton::middle, true};
        case WM_MBUTTONUP:
            return std::pair{MouseButton::middle, false};
        case WM_XBUTTONDOWN:
        case WM_XBUTTONUP: {
            bool pressed = event.message == WM_XBUTTONDOWN;
            switch (HIWORD(event.mouse_data)) {
                case XBUTTON1:
                    return std::pair{MouseButton::x1, pressed};
                case XBUTTON2:
                    return std::pair{MouseButton::x2, pressed};
                default:
                    return std::nullopt;
            }
        }
        default:
            return std::nullopt;
    }
}

// The high word of mouseData is the turn: positive away from the user or to the right.
std::optional<MouseWheel> wheel_for(const HookEvent& event) {
    if (event.message != WM_MOUSEWHEEL && event.message != WM_MOUSEHWHEEL) return std::nullopt;
    const auto delta = static_cast<short>(HIWORD(event.mouse_data));
    if (delta == 0) return std::nullopt;
    if (event.message == WM_MOUSEWHEEL) return delta > 0 ? MouseWheel::up : MouseWheel::down;
    return delta > 0 ? MouseWheel::right : MouseWheel::left;
}

void report_mouse(const HookEvent& event, const MouseHandlers& handlers) {
    if (auto wheel = wheel_for(event)) {
        if (handlers.on_wheel) handlers.on_wheel(event.point.x, event.point.y, *wheel);
        return;
    }
    auto button = button_for(event);
    if (!button || !handlers.on_click) return;
    handlers.on_click(event.point.x, event.point.y, button->first, button->second);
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
    return _hook.start(LowLevelHook::Kind::mouse,
                       [handlers = std::move(handlers)](const HookEvent& event) {
                           report_mouse(event, handlers);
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
