#include "soak_user_hands.hpp"

#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace dravolin::soak {

namespace {

const std::string MASTER_NAME = "dravolin soak user";
// A click as quick as a person's, long enough for a toolkit to see press and release apart.
constexpr auto CLICK_HOLD = std::chrono::milliseconds(30);
constexpr auto TAP_HOLD = std::chrono::milliseconds(20);

}  // namespace

SoakUserHands::SoakUserHands(Display* display) : _display(display) {
    XIAddMasterInfo add{XIAddMaster, const_cast<char*>(MASTER_NAME.c_str()), True, True};
    if (XIChangeHierarchy(_display, reinterpret_cast<XIAnyHierarchyChangeInfo*>(&add), 1) !=
        Success) {
        return;
    }
    XSync(_display, False);
    _find_devices(MASTER_NAME);
}

SoakUserHands::~SoakUserHands() {
    if (_keys != nullptr) XCloseDevice(_display, _keys);
    if (_buttons != nullptr) XCloseDevice(_display, _buttons);
    _remove_master();
}

void SoakUserHands::_find_devices(const std::string& name) {
    int count = 0;
    XIDeviceInfo* devices = XIQueryDevice(_display, XIAllDevices, &count);
    for (int i = 0; i < count; ++i) {
        const std::string device = devices[i].name;
        const int id = devices[i].deviceid;
        if (device == name + " pointer") _master_pointer = id;
        if (device == name + " keyboard") _master_keyboard = id;
        if (device == name + " XTEST keyboard") _keys = XOpenDevice(_display, id);
        if (device == name + " XTEST pointer") _buttons = XOpenDevice(_display, id);
    }
    XIFreeDeviceInfo(devices);
}

void SoakUserHands::_remove_master() {
    if (_master_pointer < 0) return;
    XIRemoveMasterInfo remove{XIRemoveMaster, _master_pointer, XIFloating, 0, 0};
    XIChangeHierarchy(_display, reinterpret_cast<XIAnyHierarchyChangeInfo*>(&remove), 1);
    XSync(_display, False);
}

void SoakUserHands::move_to(int x, int y) {
    XIWarpPointer(_display, _master_pointer, None, DefaultRootWindow(_display), 0, 0, 0, 0, x, y);
    XSync(_display, False);
}

void SoakUserHands::button(unsigned number, bool press) {
    XTestFakeDeviceButtonEvent(_display, _buttons, number, press ? True : False, nullptr, 0,
                               CurrentTime);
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
        tap(keysym);
    }
}

void SoakUserHands::focus(Window window) {
    XISetFocus(_display, _master_keyboard, window, CurrentTime);
    XSync(_display, False);
}

}  // namespace dravolin::soak
