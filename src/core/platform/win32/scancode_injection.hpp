#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "core/platform/injection.hpp"

namespace dravolin {

// Injection through SendInput with hardware scan codes, which games that read the keyboard
// through DirectInput or raw input receive like real key presses. Every event carries
// INJECTED_EVENT_MARKER in dwExtraInfo. The pointer is never moved.
class ScancodeInjection : public InjectionBackend {
  public:
    // What one key name is sent as.
    struct KeyStroke {
        std::uint16_t virtual_key;
        std::uint16_t scan_code;  // without the 0xE0 prefix
        bool extended;            // the 0xE0 prefix: KEYEVENTF_EXTENDEDKEY
        bool by_virtual_key;      // sent by virtual key: no single scan code stands for it
    };

    // Nothing when the key has no key on the current keyboard layout (or is a mouse button, a
    // wheel notch or a chord, which the caller presses key by key).
    static std::optional<KeyStroke> key_for(const Key& key);
    static std::optional<KeyStroke> key_for(const std::string& name) {
        return key_for(Key::parse_key(name));
    }

    std::string name() const override;
    bool press(const Key& key) override;
    bool release(const Key& key) override;
    // Asks the current keyboard layout, as a press would.
    bool can_press(const Key& key) const override;

  private:
    bool _key(const Key& key, bool down);
    bool _button(MouseButton button, bool down);
    bool _wheel(MouseWheel wheel);
    bool _mouse(std::uint32_t flags, std::uint32_t data);
    // SendInput refuses input for a window of higher integrity (UIPI); the refusal is reported
    // once when it begins, not for every press that follows.
    void _sent(bool inserted);

    std::atomic<bool> _refusing{false};
};

}  // namespace dravolin
