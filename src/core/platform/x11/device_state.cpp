#include "core/platform/x11/device_state.hpp"

#include <X11/extensions/XInput.h>

namespace dravolin::x11 {

std::vector<unsigned> held_by(Display* display, XID device_id) {
    std::vector<unsigned> held;
    XDevice* device = XOpenDevice(display, device_id);
    if (device == nullptr) return held;
    XDeviceState* state = XQueryDeviceState(display, device);
    XInputClass* item = state != nullptr ? state->data : nullptr;
    for (int i = 0; state != nullptr && i < state->num_classes; ++i) {
        // Both bit fields are indexed by keycode or button number, all 256 of them: num_keys
        // counts only from the lowest keycode, and the highest ones lie beyond it.
        const char* bits = nullptr;
        if (item->c_class == KeyClass) bits = reinterpret_cast<XKeyState*>(item)->keys;
        if (item->c_class == ButtonClass) bits = reinterpret_cast<XButtonState*>(item)->buttons;
        for (int n = 1; bits != nullptr && n < 256; ++n) {
            if (bits[n / 8] & (1 << (n % 8))) held.push_back(static_cast<unsigned>(n));
        }
        item = reinterpret_cast<XInputClass*>(reinterpret_cast<char*>(item) + item->length);
    }
    if (state != nullptr) XFreeDeviceState(state);
    XCloseDevice(display, device);
    return held;
}

}  // namespace dravolin::x11
