#pragma once

// The soak's hands on the X display: the keyboard and mouse the display has beside its XTest
// pair (Xvfb's own), pressed through XTest. They are slaves of the core pointer and keyboard,
// as a person's are: the soak types into the window the window manager has focused and clicks
// where the one pointer is, as the program's keys and clicks do, while the recorder still tells
// every press of this user apart from the program's, which come from the core XTest devices.
// Xvfb's mouse has three buttons: the wheel and the side buttons go through the core XTest
// pointer; the program never presses a side button, and this user's wheel notches are counted.

#include <X11/Xlib.h>
#include <X11/extensions/XInput.h>

#include <chrono>
#include <deque>
#include <map>
#include <string>
#include <utility>

#include "../../tests/x11/raw_event_recorder.hpp"

namespace dravolin::soak {

class SoakUserHands {
  public:
    // Opens the devices; ok() says whether the display has them.
    explicit SoakUserHands(Display* display);
    ~SoakUserHands();
    SoakUserHands(const SoakUserHands&) = delete;
    SoakUserHands& operator=(const SoakUserHands&) = delete;

    bool ok() const { return _keys != nullptr && _buttons != nullptr; }
    // Whether a press or release the recorder saw is this user's.
    bool is_own(const test_support::RawEventRecorder::Event& event) const;

    void move_to(int x, int y);
    // Where this user had put the pointer at `when` (the program never moves it): a click the
    // program sent lands there.
    std::pair<int, int> pointer_at(std::chrono::steady_clock::time_point when) const;
    void button(unsigned number, bool press);
    void click(int x, int y);
    void key(KeySym keysym, bool press);
    void tap(KeySym keysym);
    // Lower-case letters, digits, blanks, "-", ".", ",", and "+" and "_" with Shift.
    void type(const std::string& text);
    // The keycode the program presses for a one-character key name ("q"); 0 for another name.
    unsigned keycode_of(const std::string& name) const;

  private:
    void _find_devices();

    struct Move {
        std::chrono::steady_clock::time_point when;
        int x, y;
    };

    Display* _display;
    int _keyboard_id = -1;
    int _mouse_id = -1;
    unsigned _mouse_buttons = 0;
    XDevice* _keys = nullptr;
    XDevice* _buttons = nullptr;
    // The latest moves, enough for the events of one user action.
    std::deque<Move> _moves;
    // Wheel notches (buttons 4 to 7) this user sent through the core XTest pointer, as the
    // program sends its own, by button and press, that the recorder has not shown yet.
    static constexpr unsigned LAST_WHEEL_BUTTON = 7;
    mutable std::map<std::pair<unsigned, bool>, long> _wheel_sent;
};

}  // namespace dravolin::soak
