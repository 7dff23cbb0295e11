#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/keys/key.hpp"

namespace dravolin {

// Marker that every event this program injects on Windows carries in dwExtraInfo, so that its
// own low-level hooks can tell its input from the user's.
inline constexpr std::uintptr_t INJECTED_EVENT_MARKER = 0x44524156;  // "DRAV"

// One injection backend: presses and releases typed keys, mouse buttons among them.
// Implementations never throw.
class InjectionBackend {
  public:
    virtual ~InjectionBackend() = default;

    // The backend's display name, printed in the handler's selection line.
    virtual std::string name() const = 0;

    // false when the backend has no key for it; nothing was sent then.
    virtual bool press(const Key& key) = 0;
    virtual bool release(const Key& key) = 0;
    // Whether press would send something for the key: asked before a run without sending
    // anything. Any thread may ask.
    virtual bool can_press(const Key& key) const = 0;

    // The same by name, parsed here once: a canonical key name ("shift", "a", "vk_65",
    // "mouse_4"), or a button name ("left", "right", "middle"; any other is refused).
    bool key_down(const std::string& key) { return press(Key::parse_key(key)); }
    bool key_up(const std::string& key) { return release(Key::parse_key(key)); }
    bool button_down(const std::string& button) {
        auto key = Key::parse_button(button);
        return key && press(*key);
    }
    bool button_up(const std::string& button) {
        auto key = Key::parse_button(button);
        return key && release(*key);
    }
};

// The platform's own backend (Win32 SendInput with scan codes, or X11 XTest); nullptr when it
// cannot be used (no display, for example).
std::unique_ptr<InjectionBackend> create_platform_injection();

}  // namespace dravolin
