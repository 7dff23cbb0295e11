#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace dravolin {

// Marker that every event this program injects on Windows carries in dwExtraInfo, so that its
// own low-level hooks can tell its input from the user's.
inline constexpr std::uintptr_t INJECTED_EVENT_MARKER = 0x44524156;  // "DRAV"

// One injection backend: key down/up by canonical key name, button down/up by button name
// ("left", "right", "middle"). Implementations never throw.
class InjectionBackend {
  public:
    virtual ~InjectionBackend() = default;

    // The backend's display name, printed in the handler's selection line.
    virtual std::string name() const = 0;

    // false when the backend has no key for the name; nothing was sent then.
    virtual bool key_down(const std::string& key) = 0;
    virtual bool key_up(const std::string& key) = 0;
    virtual bool button_down(const std::string& button) = 0;
    virtual bool button_up(const std::string& button) = 0;

    // Whether key_down or button_down would send something for the name: asked before a run
    // without sending anything. Any thread may ask.
    virtual bool can_press_key(const std::string& key) const = 0;
    virtual bool can_press_button(const std::string& button) const = 0;
};

// The platform's own backend (Win32 SendInput with scan codes, or X11 XTest); nullptr when it
// cannot be used (no display, for example).
std::unique_ptr<InjectionBackend> create_platform_injection();

}  // namespace dravolin
