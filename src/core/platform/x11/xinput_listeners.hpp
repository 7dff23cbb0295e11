#pragma once

#include "core/platform/listeners.hpp"
#include "core/platform/x11/xinput_source.hpp"

namespace dravolin::x11 {

// The global keyboard listener on X11. A key is a special key, or a key code whose character is
// the key's keysym at the base level of the current layout and whose virtual-key code is the
// Windows one for that key, so that "VK_{code}" names the same key on both platforms.
class XInputKeyboardListener : public KeyboardListener {
  public:
    bool start(KeyboardHandlers handlers) override;
    void stop() override;

  private:
    XInputSource _source;
};

// The global mouse listener on X11: buttons 1 to 3, 8 (X1) and 9 (X2); the wheel is not a click.
class XInputMouseListener : public MouseListener {
  public:
    bool start(MouseHandlers handlers) override;
    void stop() override;

  private:
    XInputSource _source;
};

}  // namespace dravolin::x11
