#pragma once

// The soak's hands on the X display: a master pointer and keyboard of their own (XInput2's
// multi-pointer X), so the recorder tells every press of this user apart from the program's,
// which goes through the core devices. Presses go through the new master's XTest slaves.

#include <X11/Xlib.h>
#include <X11/extensions/XInput.h>

#include <string>

namespace dravolin::soak {

class SoakUserHands {
  public:
    // Adds the master devices; ok() says whether the server allowed it.
    explicit SoakUserHands(Display* display);
    ~SoakUserHands();
    SoakUserHands(const SoakUserHands&) = delete;
    SoakUserHands& operator=(const SoakUserHands&) = delete;

    bool ok() const { return _keys != nullptr && _buttons != nullptr; }
    // The master pointer's and keyboard's ids, as the recorder's events name them.
    bool is_own_device(int device) const {
        return device == _master_pointer || device == _master_keyboard;
    }

    void move_to(int x, int y);
    void button(unsigned number, bool press);
    void click(int x, int y);
    void key(KeySym keysym, bool press);
    void tap(KeySym keysym);
    // Lower-case letters, digits, blanks, "-", "." and ",": one tap each, no Shift.
    void type(const std::string& text);
    // Where this keyboard's presses go: a window manager focuses only the core keyboard.
    void focus(Window window);

  private:
    void _find_devices(const std::string& name);
    void _remove_master();

    Display* _display;
    int _master_pointer = -1;
    int _master_keyboard = -1;
    XDevice* _keys = nullptr;
    XDevice* _buttons = nullptr;
};

}  // namespace dravolin::soak
