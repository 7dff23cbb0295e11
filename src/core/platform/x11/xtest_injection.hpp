#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/platform/injection.hpp"

struct _XDisplay;

namespace dravolin {

// Injection through the XTest extension on a display connection of its own. Every event is
// flushed at once, so the receiver sees the hold the caller slept, and is entered in
// x11::record_injected just before it is sent, so this program's own listeners can drop it.
class XTestInjection : public InjectionBackend {
  public:
    // nullptr when the display cannot be opened or lacks XTest. display_name nullptr: $DISPLAY.
    static std::unique_ptr<XTestInjection> open(const char* display_name = nullptr);
    ~XTestInjection() override;
    XTestInjection(const XTestInjection&) = delete;
    XTestInjection& operator=(const XTestInjection&) = delete;

    std::string name() const override;
    bool press(const Key& key) override;
    bool release(const Key& key) override;
    // A key with a keysym can be pressed: a keysym that no key produces is put on a spare
    // keycode for the press. A button or a wheel notch can when the pointer has its button.
    // A chord is pressed key by key by the caller: here it is none.
    bool can_press(const Key& key) const override;

    // The keysym that presses the key; 0 for none (and for a mouse button).
    static unsigned long keysym_for(const Key& key);
    // A key name that stands for the keysym ("shift", "f5", "a", "é"), for messages; empty for
    // NoSymbol.
    static std::string key_name_for(unsigned long keysym);

    // The root window property that names the keycodes bound to a keysym for the length of a
    // press, as keycode and keysym pairs (32-bit CARDINALs). A run that ends in the middle of
    // such a press leaves the binding behind, and the next start clears it.
    static constexpr const char* SPARE_BINDINGS_PROPERTY = "_DRAVOLIN_SPAMMER_SPARE_KEYCODES";

  private:
    explicit XTestInjection(_XDisplay* display);

    bool _key(const Key& key, bool down);
    bool _button(unsigned button, bool down);
    bool _has_button(unsigned button) const;
    bool _press(unsigned long keysym);
    bool _release(unsigned long keysym);
    unsigned _bind_spare_keycode(unsigned long keysym);
    void _set_keysym(unsigned keycode, unsigned long keysym);
    void _name_spare_bindings();
    void _refresh_keymap_if_changed();
    unsigned _keycode_for(unsigned long keysym);
    void _send_key(unsigned keycode, bool down);

    std::mutex _mutex;
    _XDisplay* _display;
    unsigned _button_count;
    struct HeldKey {
        unsigned keycode;
        bool spare;  // bound to a keycode without symbols for this press; unbound at release
    };
    // Keys pressed through here and not yet released, by keysym.
    std::map<unsigned long, HeldKey> _held;
    // Keycodes of the keysyms pressed so far in the current keymap.
    std::vector<std::pair<unsigned long, unsigned>> _keycodes;
    // The spare keycodes bound now, with their keysyms; named in SPARE_BINDINGS_PROPERTY.
    std::vector<std::pair<unsigned, unsigned long>> _spare_bindings;
    unsigned long _spare_bindings_atom;
};

}  // namespace dravolin
