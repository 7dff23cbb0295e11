#include "core/platform/held_input.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

#include <cstring>
#include <optional>

#include "core/platform/x11/device_state.hpp"
#include "core/platform/x11/xtest_injection.hpp"

namespace dravolin {

namespace {

// The XTest devices that this connection's XTest input goes through: the XTest keyboard and
// pointer of its client pointer's master pair (the virtual core pair unless someone changed it).
// Other keyboards and pointers, the user's among them, are not this program's.
struct XTestDevices {
    std::optional<XID> keyboard;
    std::optional<XID> pointer;
};

XTestDevices own_xtest_devices(Display* display) {
    XTestDevices found;
    // The server picks a connection's client pointer at its first request that needs one.
    Window root = None, child = None;
    int x = 0, y = 0;
    unsigned mask = 0;
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &x, &y, &mask);
    int pointer = 0;
    if (!XIGetClientPointer(display, None, &pointer)) return found;
    int count = 0;
    XIDeviceInfo* devices = XIQueryDevice(display, XIAllDevices, &count);
    int keyboard = -1;
    for (int i = 0; i < count; ++i) {
        if (devices[i].deviceid == pointer) keyboard = devices[i].attachment;
    }
    for (int i = 0; i < count; ++i) {
        const XIDeviceInfo& device = devices[i];
        if (std::strstr(device.name, "XTEST") == nullptr) continue;
        if (device.use == XISlaveKeyboard && device.attachment == keyboard) {
            found.keyboard = static_cast<XID>(device.deviceid);
        } else if (device.use == XISlavePointer && device.attachment == pointer) {
            found.pointer = static_cast<XID>(device.deviceid);
        }
    }
    XIFreeDeviceInfo(devices);
    return found;
}

KeySym mapped_keysym(Display* display, unsigned keycode) {
    int per_keycode = 0;
    KeySym* map = XGetKeyboardMapping(display, static_cast<::KeyCode>(keycode), 1, &per_keycode);
    KeySym keysym = map != nullptr && per_keycode > 0 ? map[0] : NoSymbol;
    if (map != nullptr) XFree(map);
    return keysym;
}

std::string key_name(Display* display, unsigned keycode) {
    std::string name = XTestInjection::key_name_for(mapped_keysym(display, keycode));
    return name.empty() ? "keycode " + std::to_string(keycode) : name;
}

std::string button_name(unsigned button) {
    switch (button) {
        case 1:
            return "mouse_left";
        case 2:
            return "mouse_middle";
        case 3:
            return "mouse_right";
        case 8:
            return "mouse_4";
        case 9:
            return "mouse_5";
        default:
            return "button " + std::to_string(button);
    }
}

// Unbinds the spare keycodes that a run left bound for a press, where the binding is still the
// one it made; after their releases, so that a receiver sees the key it saw pressed go up.
void clear_spare_bindings_left(Display* display) {
    Window root = DefaultRootWindow(display);
    Atom property = XInternAtom(display, XTestInjection::SPARE_BINDINGS_PROPERTY, True);
    if (property == None) return;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, root, property, 0, 1024, True, XA_CARDINAL, &type, &format,
                           &count, &after, &data) != Success) {
        return;
    }
    if (data != nullptr && format == 32) {
        const auto* pairs = reinterpret_cast<const long*>(data);
        for (unsigned long i = 0; i + 1 < count; i += 2) {
            auto keycode = static_cast<unsigned>(pairs[i]);
            auto keysym = static_cast<KeySym>(pairs[i + 1]);
            if (mapped_keysym(display, keycode) != keysym) continue;
            KeySym none[1] = {NoSymbol};
            XChangeKeyboardMapping(display, static_cast<int>(keycode), 1, none, 1);
        }
    }
    if (data != nullptr) XFree(data);
}

bool has_xtest_and_xinput(Display* display) {
    int opcode = 0, event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) return false;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error)) return false;
    major = 2;
    minor = 0;
    return XIQueryVersion(display, &major, &minor) == Success;
}

// Nothing to note: the XTest devices keep what XTest holds, whoever pressed it. The releases are
// not entered as this program's own input: they come before its listeners exist.
class XTestHeldInput : public HeldInputRecord {
  public:
    void note_down(const std::string&, bool) override {}
    void note_up(const std::string&, bool) override {}

    std::vector<std::string> release_left_held(InjectionBackend&) override {
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr) return {};
        std::vector<std::string> released;
        if (has_xtest_and_xinput(display)) {
            XTestDevices devices = own_xtest_devices(display);
            if (devices.keyboard) {
                for (unsigned keycode : x11::held_by(display, *devices.keyboard)) {
                    released.push_back(key_name(display, keycode));
                    XTestFakeKeyEvent(display, keycode, False, CurrentTime);
                }
            }
            if (devices.pointer) {
                for (unsigned button : x11::held_by(display, *devices.pointer)) {
                    released.push_back(button_name(button));
                    XTestFakeButtonEvent(display, button, False, CurrentTime);
                }
            }
            clear_spare_bindings_left(display);
        }
        XSync(display, False);
        XCloseDisplay(display);
        return released;
    }
};

}  // namespace

std::unique_ptr<HeldInputRecord> open_held_input_record(const std::string&) {
    return std::make_unique<XTestHeldInput>();
}

}  // namespace dravolin
