#include "soak_user_hands.hpp"

#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace dravolin::soak {

namespace {

// A click as quick as a person's, long enough for a toolkit to see press and release apart.
constexpr auto CLICK_HOLD = std::chrono::milliseconds(30);
constexpr auto TAP_HOLD = std::chrono::milliseconds(20);
constexpr std::size_t MOVES_KEPT = 256;

bool is_xtest(const std::string& name) {
    return name.find("XTEST") != std::string::npos;
}

unsigned button_count(const XIDeviceInfo& device) {
    for (int i = 0; i < device.num_classes; ++i) {
        if (device.classes[i]->type == XIButtonClass)
            return static_cast<unsigned>(
                reinterpret_cast<const XIButtonClassInfo*>(device.classes[i])->num_buttons);
    }
    return 0;
}

}  // namespace

SoakUserHands::SoakUserHands(Display* display) : _display(display) {
    _find_devices();
}

SoakUserHands::~SoakUserHands() {
    if (_keys != nullptr) XCloseDevice(_display, _keys);
    if (_buttons != nullptr) XCloseDevice(_display, _buttons);
}

// The slaves of the core pair (the first master pointer and its keyboard, as the server takes
// them for a client's core requests) that are no XTest devices: the program injects through
// those.
void SoakUserHands::_find_devices() {
    int count = 0;
    XIDeviceInfo* devices = XIQueryDevice(_display, XIAllDevices, &count);
    int core_pointer = -1;
    int core_keyboard = -1;
    for (int i = 0; i < count && core_pointer < 0; ++i) {
        if (devices[i].use != XIMasterPointer) continue;
        core_pointer = devices[i].deviceid;
        core_keyboard = devices[i].attachment;
    }
    for (int i = 0; i < count; ++i) {
        const XIDeviceInfo& device = devices[i];
        if (is_xtest(device.name)) continue;
        if (_keys == nullptr && device.use == XISlaveKeyboard &&
            device.attachment == core_keyboard) {
            _keyboard_id = device.deviceid;
            _keys = XOpenDevice(_display, static_cast<XID>(device.deviceid));
        }
        if (_buttons == nullptr && device.use == XISlavePointer &&
            device.attachment == core_pointer) {
            _mouse_id = device.deviceid;
            _mouse_buttons = button_count(device);
            _buttons = XOpenDevice(_display, static_cast<XID>(device.deviceid));
        }
    }
    XIFreeDeviceInfo(devices);
}

void SoakUserHands::move_to(int x, int y) {
    XWarpPointer(_display, None, DefaultRootWindow(_display), 0, 0, 0, 0, x, y);
    XSync(_display, False);
    _moves.push_back({std::chrono::steady_clock::now(), x, y});
    if (_moves.size() > MOVES_KEPT) _moves.pop_front();
}

std::pair<int, int> SoakUserHands::pointer_at(std::chrono::steady_clock::time_point when) const {
    for (auto move = _moves.rbegin(); move != _moves.rend(); ++move) {
        if (move->when <= when) return {move->x, move->y};
    }
    return {-1, -1};
}

// The side buttons are this user's alone; a wheel notch sent through the core XTest pointer is
// told apart from the program's by the count of those this user sent and has not seen yet.
bool SoakUserHands::is_own(const test_support::RawEventRecorder::Event& event) const {
    if (event.source == _keyboard_id || event.source == _mouse_id) return true;
    if (!event.is_button || event.detail <= _mouse_buttons) return false;
    if (event.detail > LAST_WHEEL_BUTTON) return true;
    const auto sent = _wheel_sent.find({event.detail, event.press});
    if (sent == _wheel_sent.end() || sent->second == 0) return false;
    --sent->second;
    return true;
}

void SoakUserHands::button(unsigned number, bool press) {
    if (number <= _mouse_buttons) {
        XTestFakeDeviceButtonEvent(_display, _buttons, number, press ? True : False, nullptr, 0,
                                   CurrentTime);
    } else {
        if (number <= LAST_WHEEL_BUTTON) ++_wheel_sent[{number, press}];
        XTestFakeButtonEvent(_display, number, press ? True : False, CurrentTime);
    }
    XSync(_display, False);
}

void SoakUserHands::click(int x, int y) {
    move_to(x, y);
    button(1, true);
    std::this_thread::sleep_for(CLICK_HOLD);
    button(1, false);
}

void SoakUserHands::key(KeySym keysym, bool press) {
    const KeyCode code = XKeysymToKeycode(_display, keysym);
    if (code == 0) return;
    XTestFakeDeviceKeyEvent(_display, _keys, code, press ? True : False, nullptr, 0, CurrentTime);
    XSync(_display, False);
}

void SoakUserHands::tap(KeySym keysym) {
    key(keysym, true);
    std::this_thread::sleep_for(TAP_HOLD);
    key(keysym, false);
    std::this_thread::sleep_for(TAP_HOLD);
}

void SoakUserHands::type(const std::string& text) {
    for (char c : text) {
        const char name[2] = {c, '\0'};
        KeySym keysym = c == ' ' ? XK_space : XStringToKeysym(name);
        if (c == '-') keysym = XK_minus;
        if (c == '.') keysym = XK_period;
        if (c == ',') keysym = XK_comma;
        // The two that need Shift on a US keyboard, for chords and wheel names.
        const bool shifted = c == '+' || c == '_';
        if (c == '+') keysym = XK_equal;
        if (c == '_') keysym = XK_minus;
        if (shifted) key(XK_Shift_L, true);
        tap(keysym);
        if (shifted) key(XK_Shift_L, false);
    }
}

}  // namespace dravolin::soak

namespace dravolin::soak {

unsigned SoakUserHands::keycode_of(const std::string& name) const {
    if (name.size() != 1) return 0;
    return XKeysymToKeycode(_display, XStringToKeysym(name.c_str()));
}

}  // namespace dravolin::soak
