/*
 * Checks the XTest backend end to end: actions go in by name through the input handler, and a
 * second client connection reports the raw key and button events the server then saw. The fixture
 * opens both sides and skips the test body if either fails. Tests clear the recorder, act, wait
 * for the expected number of events and compare them, often waiting briefly for one event too
 * many. Others ask the backend directly which names it takes, read the record of injected events,
 * or build a handler that picks its own backend. They need a running X display.
 */
#include "core/platform/x11/xtest_injection.hpp"

// gtest before Xlib: Xlib's macros (None, Bool...) break gtest's own names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/engine/input_handler.hpp"
#include "core/platform/x11/injected_events.hpp"
#include "x11/raw_event_recorder.hpp"

using dravolin::Humanizer;
using dravolin::InputHandler;
using dravolin::XTestInjection;
using dravolin::test_support::RawEventRecorder;
using namespace std::chrono_literals;

namespace {

// Seconds, as the comparison with the measured time shows: each press is held for 30 ms.
constexpr double HOLD = 0.03;

// What both events of one action must share. `detail` is a keycode for a key and a button number
// for a button, so the two are only comparable together with `is_button`.
struct Press {
    bool is_button;
    unsigned detail;
};

// A handler on a real XTest connection, and a separate client that records what the server
// processed.
class XTestInjectionTest : public ::testing::Test {
  protected:
    // A fatal assertion here keeps the test body from running, so the tests can use `injection`
    // and `handler` without checking for null.
    void SetUp() override {
        ASSERT_TRUE(recorder.ok()) << "no XInput2 on the test display";
        auto backend = XTestInjection::open();
        ASSERT_NE(backend, nullptr);
        // Taken before the move below, which empties `backend`. The handler owns the object from
        // then on, so this pointer is good only while the handler lives.
        injection = backend.get();
        handler = std::make_unique<InputHandler>(&humanizer, std::move(backend));
    }

    // Gives 0 when no key carries the keysym; the tests use that as "not on this keymap".
    unsigned keycode(KeySym keysym) { return XKeysymToKeycode(recorder.display(), keysym); }

    // The reverse lookup: asks the server for one keycode's keysyms and returns the first, the one
    // typed without modifiers.
    KeySym keysym_on(unsigned keycode) {
        int per_keycode = 0;
        KeySym* map =
            XGetKeyboardMapping(recorder.display(), static_cast<KeyCode>(keycode), 1, &per_keycode);
        // The value is copied out before the list is freed; a failed request and a keycode with no
        // keysyms both give NoSymbol.
        KeySym first = map != nullptr && per_keycode > 0 ? map[0] : NoSymbol;
        if (map != nullptr) XFree(map);
        return first;
    }

    // The press and release the server saw for one action, which must be exactly that pair.
    void expect_pressed(const std::string& action, Press expected) {
        SCOPED_TRACE(action);
        recorder.clear();
        handler->perform_action(action, HOLD);
        ASSERT_TRUE(recorder.wait_for(2, 2s));
        recorder.wait_for(3, 50ms);  // a stray third event would show below
        auto events = recorder.events();
        // Fatal, because the code below indexes both events; SCOPED_TRACE names the action in any
        // failure.
        ASSERT_EQ(events.size(), 2u);
        for (const auto& event : events) {
            EXPECT_EQ(event.is_button, expected.is_button);
            EXPECT_EQ(event.detail, expected.detail);
        }
        EXPECT_TRUE(events[0].press);
        EXPECT_FALSE(events[1].press);
        // Measured from the recorder's receive times, so delivery delays count too. The bounds are
        // therefore loose: with HOLD at 0.03, anything between 0.02 and 0.53 seconds passes.
        double held =
            std::chrono::duration<double>(events[1].received - events[0].received).count();
        EXPECT_GT(held, HOLD - 0.01);
        EXPECT_LT(held, HOLD + 0.5);
    }

    RawEventRecorder recorder;
    // Declared before the handler, which keeps its address: members are destroyed in reverse, so
    // the handler goes first.
    Humanizer humanizer;
    XTestInjection* injection = nullptr;
    std::unique_ptr<InputHandler> handler;
};

}  // namespace

TEST_F(XTestInjectionTest, KeyNamesPressTheirKeysWithTheIntendedHold) {
    struct Case {
        const char* action;
        KeySym keysym;
    };
    // Spellings vary on purpose: case, aliases such as "pgdn", and numbered "vk_" names. "A" must
    // press only the plain a key; an added Shift would make more than the two events allowed.
    const Case cases[] = {
        {"A", XK_a},
        {"7", XK_7},
        {";", XK_semicolon},
        {"Return", XK_Return},
        {"spacebar", XK_space},
        {"ESCAPE", XK_Escape},
        {"F11", XK_F11},
        {"left", XK_Left},
        {"r-ctrl", XK_Control_R},
        {"l-shift", XK_Shift_L},
        {"pgdn", XK_Next},
        {"caps", XK_Caps_Lock},
        {"vk_66", XK_b},
        {"vk_13", XK_Return},
        {"home", XK_Home},
        {"print_screen", XK_Print},
        {"pause", XK_Pause},
    };
    for (const Case& c : cases) {
        unsigned expected = keycode(c.keysym);
        // Stops on a keymap without the key, which would otherwise look like a wrong keycode from
        // the backend.
        ASSERT_NE(expected, 0u) << c.action << ": not on the test display's keymap";
        expect_pressed(c.action, {false, expected});
    }
}

TEST_F(XTestInjectionTest, MouseActionsAndExtraButtonsClickTheirButtons) {
    // Buttons 4 to 7 are the wheel's directions in X, so the extra buttons "mouse_4" and "mouse_5"
    // must arrive as 8 and 9.
    const std::pair<const char*, unsigned> cases[] = {
        {"left_click", 1}, {"Right Click", 3}, {"mouse_middle", 2}, {"mouse_4", 8}, {"mouse_5", 9},
    };
    for (const auto& [action, button] : cases) expect_pressed(action, {true, button});
}

// A chord presses its modifiers in the order written, then its base for the hold, then lets go
// in reverse; the wheel turns one notch per press, its button pressed and released at once.
TEST_F(XTestInjectionTest, ChordsAndWheelNotchesReachTheServerInOrder) {
    // Unlike Press, carries the direction too, since a chord's events differ in key and in order.
    struct Sent {
        bool is_button;
        unsigned detail;
        bool press;
    };
    // A plain "shift" in an action must press the left Shift key; "r-ctrl" must press the right
    // Control, not the left.
    const unsigned shift = keycode(XK_Shift_L), ctrl_r = keycode(XK_Control_R);
    const unsigned a = keycode(XK_a), f5 = keycode(XK_F5);
    struct Case {
        const char* action;
        std::vector<Sent> sent;
    };
    const Case cases[] = {
        {"shift+a",
         {{false, shift, true}, {false, a, true}, {false, a, false}, {false, shift, false}}},
        {"r-ctrl + shift + F5",
         {{false, ctrl_r, true},
          {false, shift, true},
          {false, f5, true},
          {false, f5, false},
          {false, shift, false},
          {false, ctrl_r, false}}},
        {"shift+mouse_left",
         {{false, shift, true}, {true, 1, true}, {true, 1, false}, {false, shift, false}}},
        {"wheel_up", {{true, 4, true}, {true, 4, false}}},
        {"wheel_down", {{true, 5, true}, {true, 5, false}}},
        {"wheel_left", {{true, 6, true}, {true, 6, false}}},
        {"wheel_right", {{true, 7, true}, {true, 7, false}}},
        {"ctrl+wheel_down",
         {{false, keycode(XK_Control_L), true},
          {true, 5, true},
          {true, 5, false},
          {false, keycode(XK_Control_L), false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        recorder.clear();
        EXPECT_TRUE(handler->perform_action(c.action, HOLD));
        // For "shift+a" this waits for four events: Shift down, a down, a up, Shift up. The next
        // wait gives a fifth 50 ms to appear.
        ASSERT_TRUE(recorder.wait_for(c.sent.size(), 2s));
        recorder.wait_for(c.sent.size() + 1, 50ms);  // a stray event would show below
        auto events = recorder.events();
        ASSERT_EQ(events.size(), c.sent.size());
        for (std::size_t i = 0; i < events.size(); ++i) {
            EXPECT_EQ(events[i].is_button, c.sent[i].is_button) << i;
            EXPECT_EQ(events[i].detail, c.sent[i].detail) << i;
            EXPECT_EQ(events[i].press, c.sent[i].press) << i;
        }
    }
}

TEST_F(XTestInjectionTest, CharacterMissingFromKeymapIsTypedOnASpareKeycodeThenUnbound) {
    // Unicode keysyms are the code point plus 0x1000000, so U+0436 becomes 0x1000436.
    const KeySym zhe = 0x1000000 | 0x0436;  // Cyrillic small zhe as a Unicode keysym
    ASSERT_EQ(keycode(zhe), 0u) << "the test needs a character the keymap lacks";

    // Down and up are sent separately so the binding can be read while the key is still held.
    handler->key_down("ж");
    ASSERT_TRUE(recorder.wait_for(1, 2s));
    auto down = recorder.events();
    ASSERT_EQ(down.size(), 1u);
    EXPECT_TRUE(down[0].press);
    // The test cannot know which spare keycode was chosen, so it takes the one from the recorded
    // press.
    EXPECT_EQ(keysym_on(down[0].detail), zhe) << "bound while held";

    handler->key_up("ж");
    ASSERT_TRUE(recorder.wait_for(2, 2s));
    auto events = recorder.events();
    EXPECT_FALSE(events[1].press);
    // The release must name the keycode that was pressed, or the server would still hold that key
    // down.
    EXPECT_EQ(events[1].detail, down[0].detail);
    EXPECT_EQ(keysym_on(down[0].detail), static_cast<KeySym>(NoSymbol)) << "unbound after";
    EXPECT_EQ(keycode(zhe), 0u);
}

TEST_F(XTestInjectionTest, EveryInjectedEventIsRecordedForTheListeners) {
    namespace x11 = dravolin::x11;
    unsigned g = keycode(XK_g);
    handler->press_key("g", 0.0);
    handler->click(dravolin::MouseButton::right, 0.0);
    // Asked right after the calls with no wait, so the records must exist by the time a press
    // returns. Each successful query uses up one record, which is why repeating the press query
    // below gives false.
    EXPECT_TRUE(x11::consume_injected(false, g, true));
    EXPECT_TRUE(x11::consume_injected(false, g, false));
    EXPECT_FALSE(x11::consume_injected(false, g, true)) << "one record per event sent";
    EXPECT_TRUE(x11::consume_injected(true, 3, true));
    EXPECT_TRUE(x11::consume_injected(true, 3, false));
}

TEST_F(XTestInjectionTest, NamesWithoutAKeyAreRefusedAndSendNothing) {
    for (const char* name : {"nosuchkey", "mouse_7", "vk_7", "vk_x", "\x01"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(injection->key_down(name));
    }
    // The backend itself refuses this spelling, although the handler clicks button 1 for it, as
    // "shift+mouse_left" shows.
    EXPECT_FALSE(injection->button_down("mouse_left"));
    // Expected to time out; it gives a stray event 100 ms to arrive before the list is checked.
    recorder.wait_for(1, 100ms);
    EXPECT_TRUE(recorder.events().empty());
}

// Every special key through this backend: name, typed key, a keysym the server knows, the name
// the backend gives that keysym, and that name back to the same keysym. Every button this
// display's pointer has can be pressed.
TEST_F(XTestInjectionTest, EverySpecialKeyRoundTripsThroughItsKeysym) {
    // Walks the program's own table, so a row added there is tested without a change here.
    for (const dravolin::SpecialKeyRow& row : dravolin::special_key_rows()) {
        const std::string name = dravolin::display_name(row.key);
        SCOPED_TRACE(name);
        const dravolin::Key key = dravolin::Key::parse_key(name);
        const KeySym keysym = XTestInjection::keysym_for(key);
        EXPECT_NE(XKeysymToString(keysym), nullptr) << "no such keysym: " << keysym;
        EXPECT_TRUE(injection->can_press(key));
        const std::string back = XTestInjection::key_name_for(keysym);
        // Compares keysyms rather than names, so the backend may answer with another name as long
        // as it leads to the same key.
        EXPECT_EQ(XTestInjection::keysym_for(dravolin::Key::parse_key(back)), keysym) << back;
    }
    for (const dravolin::ButtonRow& row : dravolin::button_rows()) {
        EXPECT_TRUE(injection->can_press(dravolin::Key::button(row.button))) << row.display;
    }
    for (auto wheel : {dravolin::MouseWheel::up, dravolin::MouseWheel::down,
                       dravolin::MouseWheel::left, dravolin::MouseWheel::right}) {
        EXPECT_TRUE(injection->can_press(dravolin::Key::wheel(wheel))) << describe(wheel);
    }
    // The handler does accept "ctrl+a", as the next test checks; only the backend, which takes
    // single keys, must refuse it.
    EXPECT_FALSE(injection->can_press(dravolin::Key::parse_key("ctrl+a")))
        << "a chord goes key by key through the handler";
}

// Asked without pressing, the backend answers as the press then does: a name with a keysym (one
// the keymap lacks too, on a spare keycode) or a button of the pointer is pressed; any other
// name sends nothing.
TEST_F(XTestInjectionTest, CanPressAnswersAsThePressDoes) {
    // One unknown part refuses the whole chord ("ctrl+foo"), and so do modifiers with no base key
    // ("ctrl+shift").
    const std::pair<const char*, bool> cases[] = {
        {"a", true},           {"Return", true},        {"spacebar", true},
        {"pgdn", true},        {"vk_66", true},         {"ж", true},
        {"left_click", true},  {"mouse_5", true},       {"notakey", false},
        {"ctrl+foo", false},   {"???", false},          {"vk_999", false},
        {"mouse_9", false},    {"mouse_7", false},      {" ", false},
        {"ctrl+a", true},      {"shift+mouse_5", true}, {"wheel_down", true},
        {"wheel_right", true}, {"ctrl+shift", false},
    };
    for (const auto& [action, pressable] : cases) {
        SCOPED_TRACE(action);
        recorder.clear();
        EXPECT_EQ(handler->can_press(action), pressable);
        EXPECT_FALSE(recorder.wait_for(1, 50ms)) << "asking sends nothing";
        EXPECT_EQ(handler->perform_action(action, 0.0), pressable);
        // A down and an up for each key of a chord, all in before the next case asks.
        const std::size_t events = 2 * dravolin::Key::parse_action(action).parts().size();
        // "ctrl+a" has two parts, so four events are awaited. A press gets two seconds to arrive,
        // while a refusal waits only 100 ms because that wait should run out.
        EXPECT_EQ(recorder.wait_for(events, pressable ? 2s : 100ms), pressable);
    }
}

// The handler's own choice of backend: XTest on a display, and harmless no-ops without one.
TEST(XTestPlatformSelection, HandlerPicksXTestOrDoesNothingWithoutADisplay) {
    // No `display` leaves the environment as it is; a null `line` means the output is checked by
    // its beginning instead of in full.
    struct Case {
        std::optional<const char*> display;
        const char* line;
        const char* backend;
    };
    const Case cases[] = {
        {std::nullopt, "[InputHandler] Using XTest (cross-platform)\n", "portable"},
        {":4711", nullptr, "none"},
    };
    // Copied into a string because setenv below may invalidate the pointer getenv returned.
    std::string real_display = std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.backend);
        // Must come before the handler is built, since the choice of backend depends on it.
        if (c.display) setenv("DISPLAY", *c.display, 1);
        Humanizer humanizer;
        ::testing::internal::CaptureStdout();
        {
            // The inner scope destroys the handler before the capture ends, so anything printed on
            // its way out is checked too.
            InputHandler handler(&humanizer);
            handler.perform_action("a", 0.0);
            handler.perform_action("left_click");
            EXPECT_EQ(handler.get_backend_info()["backend"], c.backend);
        }
        std::string output = ::testing::internal::GetCapturedStdout();
        // Put back at once, so the next case and later tests find the real display.
        setenv("DISPLAY", real_display.c_str(), 1);
        if (c.line != nullptr) {
            EXPECT_EQ(output, c.line);
        } else {
            // rfind from position 0 can only match at the start, which makes this a prefix check.
            EXPECT_EQ(output.rfind("[InputHandler] No input injection available", 0), 0u) << output;
            // The first line break must be the last character: the two actions performed without a
            // backend may not print lines of their own.
            EXPECT_EQ(output.find('\n'), output.size() - 1) << "one line: " << output;
        }
    }
}
