// The real XInput2 listeners against the Xvfb server that the test runs under.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/engine/precise_sleep.hpp"
#include "core/input/hotkey_capture_manager.hpp"
#include "core/platform/injection.hpp"
#include "core/platform/listeners.hpp"
#include "test_support.hpp"

using dravolin::HotkeyCaptureManager;
using dravolin::Key;
using dravolin::KeyboardHandlers;
using dravolin::KeyCode;
using dravolin::ListenerKey;
using dravolin::test_support::wait_until;
using testing::ElementsAre;

namespace {

constexpr dravolin::HotkeySlot TOGGLE = dravolin::HotkeySlot::toggle;
constexpr dravolin::HotkeySlot HOLD = dravolin::HotkeySlot::hold;

// Runs xdotool through the shell and waits for it to exit. By then the input has been sent, but
// the listeners may not have reported it yet, so tests wait for the result. Since xdotool is a
// separate process, its input counts as coming from another program.
void xdotool(const std::string& arguments) {
    ASSERT_EQ(std::system(("xdotool " + arguments).c_str()), 0) << arguments;
}

// Everything one raw keyboard listener reports, as "press <name>" / "release <name>".
class KeyRecorder {
  public:
    KeyRecorder() : _listener(dravolin::platform_listener_factory().keyboard()) {}

    bool start() {
        // Both handlers hold a pointer to this recorder, so it has to stay in place while the
        // listener runs.
        return _listener->start(KeyboardHandlers{
            [this](const ListenerKey& key) { _add("press", key); },
            [this](const ListenerKey& key) { _add("release", key); },
        });
    }
    void stop() { _listener->stop(); }

    // Hands out a copy made under the lock, so a caller can go through it while the handlers keep
    // adding.
    std::vector<std::string> events() {
        std::lock_guard lock(_mutex);
        return _events;
    }
    // The keys as the listener gave them, presses only, for tests that need more than the display
    // name.
    std::vector<ListenerKey> pressed() {
        std::lock_guard lock(_mutex);
        return _pressed;
    }
    // Works on the copy from events(), which takes the lock itself; locking here as well would
    // lock a non-recursive mutex twice.
    bool saw(const std::string& event) {
        auto all = events();
        return std::find(all.begin(), all.end(), event) != all.end();
    }

  private:
    void _add(const char* what, const ListenerKey& key) {
        std::lock_guard lock(_mutex);
        _events.push_back(std::string(what) + " " + Key::from_report(key).display_name());
        if (std::string(what) == "press") _pressed.push_back(key);
    }

    std::unique_ptr<dravolin::KeyboardListener> _listener;
    std::mutex _mutex;
    std::vector<std::string> _events;
    std::vector<ListenerKey> _pressed;
};

// Xvfb resets itself whenever its last client leaves, and refuses connections while it does: a
// listener that lives as long as the program keeps it from doing so between tests.
class KeepTheServerUp : public testing::Environment {
  public:
    void SetUp() override {
        _listener = dravolin::platform_listener_factory().keyboard();
        // The handlers are empty because only the listener's connection to the server matters.
        ASSERT_TRUE(_listener->start(KeyboardHandlers{}));
    }
    void TearDown() override { _listener->stop(); }

  private:
    std::unique_ptr<dravolin::KeyboardListener> _listener;
};

// gtest takes ownership of the environment and deletes it, so nothing here may. The variable
// exists so that the registration runs during static initialisation, before the tests start.
const auto* const keep_the_server_up = testing::AddGlobalTestEnvironment(new KeepTheServerUp);

// Each callback of the manager adds one line of text to events, so a test can compare what fired
// and in which order with a single ElementsAre. The lock is needed because the callbacks can
// arrive while the test's own thread is polling.
class XInputHotkeyTest : public testing::Test {
  protected:
    void SetUp() override {
        manager.on_toggle([this] { record("toggle"); });
        manager.on_hold_end([this] { record("hold_end"); });
        manager.on_key_captured([this](dravolin::HotkeySlot slot, const Key& key) {
            record("captured " + std::string(dravolin::hotkey_slot_name(slot)) + " " +
                   key.display_name());
        });
        // Every test starts with F8 on the toggle slot; tests that need the hold slot set it up
        // themselves.
        manager.set_hotkey(TOGGLE, Key::parse_display_name("F8"));
        ASSERT_TRUE(manager.start());
    }

    void record(const std::string& event) {
        std::lock_guard lock(mutex);
        events.push_back(event);
    }
    std::vector<std::string> fired() {
        std::lock_guard lock(mutex);
        return events;
    }
    // Accepts more events than asked for, so a surplus one does not stall the wait but shows up in
    // the exact comparison after it.
    bool fired_count(std::size_t count) { return fired().size() >= count; }

    HotkeyCaptureManager manager;
    std::mutex mutex;
    std::vector<std::string> events;
};

TEST_F(XInputHotkeyTest, XdotoolKeyFiresTheToggleBoundToIt) {
    xdotool("key F8");
    ASSERT_TRUE(wait_until([&] { return fired_count(1); }));
    EXPECT_THAT(fired(), ElementsAre("toggle"));
}

TEST_F(XInputHotkeyTest, ThisProgramsOwnInjectionIsNotReportedToAnyListener) {
    manager.set_hotkey(HOLD, Key::parse_display_name("F9"));
    manager.set_enabled(HOLD, true);
    KeyRecorder second;  // an independent listener, like the key list's capture
    ASSERT_TRUE(second.start());

    auto injection = dravolin::create_platform_injection();
    ASSERT_TRUE(injection);
    // F8 is the toggle key, so a reported injection would add "toggle" to the manager's events and
    // F8 entries to the second listener's.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(injection->key_down("f8"));
        ASSERT_TRUE(injection->key_up("f8"));
    }
    // Input from another program after it: once that arrives, the injected keys would have too.
    xdotool("key F9");
    // Both listeners have to catch up before the comparison: the manager shows it by hold_end, the
    // second one by the release of F9.
    ASSERT_TRUE(wait_until([&] { return fired_count(1) && second.saw("release F9"); }));
    EXPECT_THAT(fired(), ElementsAre("hold_end"));
    EXPECT_THAT(second.events(), ElementsAre("press F9", "release F9"));
}

TEST_F(XInputHotkeyTest, XdotoolClickEightIsCapturedAsMouse4) {
    manager.start_capture(TOGGLE);
    // X uses buttons 4 to 7 for the wheel, so the first side button is number 8 there and MOUSE_4
    // here.
    xdotool("click 8");
    ASSERT_TRUE(wait_until([&] { return fired_count(1); }));
    EXPECT_THAT(fired(), ElementsAre("captured toggle MOUSE_4"));
    EXPECT_TRUE(manager.get_hotkey(TOGGLE)->is_click());
}

// Held modifiers make the capture a chord, which then fires only with them; a wheel notch is
// captured by turning the wheel.
TEST_F(XInputHotkeyTest, XdotoolChordAndWheelAreCapturedAndTheChordFiresWithItsModifiers) {
    manager.start_capture(TOGGLE);
    xdotool("keydown ctrl keydown shift key F7 keyup shift keyup ctrl");
    ASSERT_TRUE(wait_until([&] { return fired_count(1); }));
    // Presses F7 bare, then with Shift, then with Ctrl and Shift. Only the third matches the
    // captured chord, so exactly one "toggle" may follow; a looser match would add more of them to
    // the list compared at the end.
    xdotool(
        "key F7 keydown shift key F7 keyup shift keydown ctrl keydown shift key F7 keyup "
        "shift keyup ctrl");
    ASSERT_TRUE(wait_until([&] { return fired_count(2); }));
    manager.set_hotkey(HOLD, std::nullopt);
    manager.start_capture(HOLD);
    // Button 5 is a wheel notch downwards.
    xdotool("click 5");
    ASSERT_TRUE(wait_until([&] { return fired_count(3); }));
    EXPECT_THAT(fired(),
                ElementsAre("captured toggle CTRL+SHIFT+F7", "toggle", "captured hold WHEEL_DOWN"));
}

// The listener's text form plus the virtual-key code that the text form leaves out.
std::string identity(const ListenerKey& key) {
    // ListenerKey is a variant, and only its KeyCode form can carry a virtual-key code. The key A
    // gives "'a' vk=65", while F8 stays "Key.f8".
    const auto* code = std::get_if<KeyCode>(&key);
    return dravolin::describe(key) + (code && code->vk ? " vk=" + std::to_string(*code->vk) : "");
}

TEST(XInputKeyboardListener, ReportsKeysWithTheirCharacterAndWindowsCode) {
    // Each xdotool key name stands with the presses it should cause, in order. One name can cause
    // several: for "A" Shift is reported first, as a key of its own.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"a", {"'a' vk=65"}},
        {"A", {"Key.shift_l", "'a' vk=65"}},  // xdotool holds Shift: still the base character
        {"7", {"'7' vk=55"}},
        {"minus", {"'-' vk=189"}},
        {"KP_Add", {"<107> vk=107"}},
        {"F8", {"Key.f8"}},
        {"Escape", {"Key.esc"}},
        {"Shift_L", {"Key.shift_l"}},
        {"Prior", {"Key.page_up"}},
    };
    KeyRecorder recorder;
    ASSERT_TRUE(recorder.start());
    std::vector<std::string> expected;
    for (const auto& [key, identities] : cases) {
        xdotool("key " + key);
        expected.insert(expected.end(), identities.begin(), identities.end());
    }
    // F12 marks the end: events arrive in order, so once its release is seen all the presses
    // before it have been recorded.
    xdotool("key F12");
    expected.push_back("Key.f12");
    ASSERT_TRUE(wait_until([&] { return recorder.saw("release F12"); }));
    std::vector<std::string> reported;
    for (const auto& key : recorder.pressed()) reported.push_back(identity(key));
    EXPECT_EQ(reported, expected);
}

TEST(XInputKeyboardListener, TakesTheCharacterFromTheCurrentLayout) {
    KeyRecorder recorder;
    ASSERT_TRUE(recorder.start());
    xdotool("key 24");  // by keycode: the key at Q's place
    // The layout changes while the listener runs, so one looked up only at the start would give
    // the wrong character for the second press.
    ASSERT_EQ(std::system("setxkbmap -layout ru"), 0);
    xdotool("key 24");
    // The layout belongs to the server, which stays up between tests, so it is put back for the
    // ones that follow.
    ASSERT_EQ(std::system("setxkbmap -layout us"), 0);
    xdotool("key F12");
    ASSERT_TRUE(wait_until([&] { return recorder.saw("release F12"); }));
    std::vector<std::string> reported;
    for (const auto& key : recorder.pressed()) reported.push_back(identity(key));
    // The same key gives a Latin q and then a Cyrillic letter, while its virtual-key code is 81
    // under both layouts.
    EXPECT_THAT(reported, ElementsAre("'q' vk=81", "'\u0439' vk=81", "Key.f12"));
}

// A wheel notch is a press and release of buttons 4 to 7: one report, on the press.
TEST(XInputMouseListener, ReportsTheFiveButtonsAndTheWheelNotches) {
    // The handlers use these two by reference. Locals are destroyed in reverse order, so declaring
    // them before the listener keeps them alive until it is gone.
    std::mutex mutex;
    std::vector<std::string> clicks;
    auto listener = dravolin::platform_listener_factory().mouse();
    ASSERT_TRUE(listener->start(dravolin::MouseHandlers{
        [&](int, int, dravolin::MouseButton button, bool pressed) {
            std::lock_guard lock(mutex);
            clicks.push_back(Key::button(button).display_name() + (pressed ? " down" : " up"));
        },
        [&](int, int, dravolin::MouseWheel wheel) {
            std::lock_guard lock(mutex);
            clicks.push_back(Key::wheel(wheel).display_name());
        }}));
    // Clicks 1, 3, 2 and 9 give two entries each and the notches 4 to 7 one each, twelve in all.
    // Button 9 comes last, so its release tells the wait below that everything has arrived.
    xdotool("click 1 click 4 click 3 click 2 click 5 click 6 click 7 click 9");
    ASSERT_TRUE(wait_until([&] {
        std::lock_guard lock(mutex);
        return !clicks.empty() && clicks.back() == "MOUSE_5 up";
    }));
    std::lock_guard lock(mutex);
    EXPECT_THAT(clicks,
                ElementsAre("MOUSE_LEFT down", "MOUSE_LEFT up", "WHEEL_UP", "MOUSE_RIGHT down",
                            "MOUSE_RIGHT up", "MOUSE_MIDDLE down", "MOUSE_MIDDLE up", "WHEEL_DOWN",
                            "WHEEL_LEFT", "WHEEL_RIGHT", "MOUSE_5 down", "MOUSE_5 up"));
}

TEST(XInputKeyboardListener, StopFromItsOwnHandlerEndsItWithoutDeadlock) {
    auto listener = dravolin::platform_listener_factory().keyboard();
    std::mutex mutex;
    int presses = 0;
    // The handler calls stop() while the listener is still busy delivering this press, so a stop()
    // that waited for the delivery to finish would never return.
    ASSERT_TRUE(listener->start(KeyboardHandlers{[&](const ListenerKey&) {
                                                     std::lock_guard lock(mutex);
                                                     ++presses;
                                                     listener->stop();
                                                 },
                                                 {}}));
    // Two keys, so a listener that kept running would count a second press.
    xdotool("key a key b");
    ASSERT_TRUE(wait_until([&] {
        std::lock_guard lock(mutex);
        return presses >= 1;
    }));
    // Nothing signals that a press will not come, so the test leaves a fixed time for the second
    // one to show up.
    dravolin::precise_sleep(0.2);
    std::lock_guard lock(mutex);
    EXPECT_EQ(presses, 1);
}

TEST(XInputKeyboardListener, WithoutADisplayStartFailsWithOneLine) {
    // Copied into a string because the pointer from getenv may no longer be valid after setenv.
    std::string saved = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    setenv("DISPLAY", ":4321", 1);
    // The capture has to begin before the listener is created and started, so that a message from
    // either step is caught.
    testing::internal::CaptureStdout();
    auto listener = dravolin::platform_listener_factory().keyboard();
    bool started = listener->start(KeyboardHandlers{});
    std::string output = testing::internal::GetCapturedStdout();
    // The environment belongs to the whole process, so DISPLAY is restored before anything else
    // uses it.
    setenv("DISPLAY", saved.c_str(), 1);
    EXPECT_FALSE(started);
    EXPECT_EQ(output,
              "[XInput] Cannot open X display :4321: global keyboard and mouse listeners are "
              "unavailable\n");
}

}  // namespace
