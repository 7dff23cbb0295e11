#include "core/input/key_capture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/input/hotkey_capture_manager.hpp"
#include "core/platform/fake/fake_listeners.hpp"

using dravolin::FakeListeners;
using dravolin::HotkeyCaptureManager;
using dravolin::HotkeySlot;
using dravolin::Key;
using dravolin::KeyCapture;
using dravolin::KeyCode;
using dravolin::ListenerPress;
using dravolin::MouseButton;
using dravolin::SpecialKey;
using Outcome = KeyCapture::Outcome;

namespace {

// A 70 x 35 button at (100, 200).
const dravolin::ScreenArea BUTTON{100, 200, 70, 35};

}  // namespace

TEST(KeyCapture, TakesTheFirstPressOnceThenIsIdle) {
    KeyCapture capture;
    EXPECT_EQ(capture.offer(ListenerPress::of_key(SpecialKey::f6)), Outcome::idle);
    capture.start();
    EXPECT_TRUE(capture.is_waiting());
    const ListenerPress press = ListenerPress::of_key(SpecialKey::f6);
    EXPECT_EQ(press.key.display_name(), "F6");
    EXPECT_FALSE(press.clicks_at);
    EXPECT_EQ(capture.offer(press), Outcome::taken);
    EXPECT_FALSE(capture.is_waiting());
    EXPECT_EQ(capture.offer(ListenerPress::of_key(SpecialKey::f7)), Outcome::idle);
}

// A left press on an ignored area clicks the program's own control: the capture still waits,
// and a left press just outside it is taken.
TEST(KeyCapture, ALeftPressInsideAnIgnoredAreaIsNoCapture) {
    KeyCapture capture;
    capture.start({BUTTON, {300, 200, 70, 35}});
    for (auto [x, y] : {std::pair{100, 200}, std::pair{169, 234}, std::pair{300, 210}}) {
        EXPECT_EQ(capture.offer(ListenerPress::of_button(x, y, MouseButton::left)),
                  Outcome::ignored)
            << x << "," << y;
        EXPECT_TRUE(capture.is_waiting());
    }
    EXPECT_EQ(capture.offer(ListenerPress::of_button(170, 210, MouseButton::left)), Outcome::taken);
    // The areas belong to that capture only.
    capture.start();
    EXPECT_EQ(capture.offer(ListenerPress::of_button(120, 210, MouseButton::left)), Outcome::taken);
}

// Only the left button clicks: another pressed while the pointer rests on the control is the key.
TEST(KeyCapture, AnotherButtonInsideAnIgnoredAreaIsTaken) {
    for (MouseButton button :
         {MouseButton::right, MouseButton::middle, MouseButton::x1, MouseButton::x2}) {
        KeyCapture capture;
        capture.start({BUTTON});
        const ListenerPress press = ListenerPress::of_button(120, 210, button);
        EXPECT_FALSE(press.clicks_at);
        EXPECT_EQ(capture.offer(press), Outcome::taken) << press.key.display_name();
    }
}

TEST(KeyCapture, CancelEndsAWaitingCaptureOnly) {
    KeyCapture capture;
    EXPECT_FALSE(capture.cancel());
    capture.start({BUTTON});
    EXPECT_TRUE(capture.cancel());
    EXPECT_FALSE(capture.is_waiting());
    EXPECT_EQ(capture.offer(ListenerPress::of_key(SpecialKey::f6)), Outcome::idle);
    EXPECT_FALSE(capture.cancel());
}

// The keyboard and the mouse listener offer their presses at once: one of them is taken.
TEST(KeyCapture, TwoListenersAtOnceGetOneTake) {
    for (int round = 0; round < 200; ++round) {
        KeyCapture capture;
        capture.start();
        std::atomic<int> taken{0};
        auto offer = [&](const ListenerPress& press) {
            if (capture.offer(press) == Outcome::taken) ++taken;
        };
        std::thread keyboard(offer, ListenerPress::of_key(SpecialKey::f6));
        std::thread mouse(offer, ListenerPress::of_button(0, 0, MouseButton::x1));
        keyboard.join();
        mouse.join();
        ASSERT_EQ(taken, 1) << "round " << round;
    }
}

// The route takes a press that is also a hotkey for the key list: the hotkey does not fire, nor
// does its hold end on the release; the press after it acts again. A click on the key list's own
// button does not end the capture, and a capture cancelled takes nothing.
TEST(KeyCapture, APressTakenForTheKeyListFiresNoHotkey) {
    FakeListeners fakes;
    HotkeyCaptureManager manager(fakes.factory());
    std::vector<std::string> fired;
    manager.on_toggle([&] { fired.push_back("toggle"); });
    manager.on_hold_end([&] { fired.push_back("hold_end"); });
    manager.set_hotkey(HotkeySlot::toggle, Key::parse_display_name("F8"));
    manager.set_hotkey(HotkeySlot::hold, Key::parse_display_name("MOUSE_LEFT"));
    manager.set_enabled(HotkeySlot::hold, true);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(manager.start());

    std::vector<std::string> listed;
    auto to_key_list = [&](const std::optional<Key>& key) {
        listed.push_back(key ? key->display_name() : "given up");
    };
    ASSERT_TRUE(manager.start_key_list_capture({BUTTON}, to_key_list));
    EXPECT_TRUE(manager.is_capturing_for_key_list());
    EXPECT_FALSE(manager.is_capturing());            // no slot waits
    fakes.click(MouseButton::left, true, 120, 210);  // clicks the key list's button
    fakes.click(MouseButton::left, false, 120, 210);
    fakes.press(SpecialKey::f8);  // taken by the key list
    fakes.release(SpecialKey::f8);
    EXPECT_EQ(fired, std::vector<std::string>{"hold_end"});
    EXPECT_EQ(listed, std::vector<std::string>{"F8"});
    EXPECT_FALSE(manager.is_capturing_for_key_list());
    fakes.press(SpecialKey::f8);
    EXPECT_EQ(fired, (std::vector<std::string>{"hold_end", "toggle"}));

    ASSERT_TRUE(manager.start_key_list_capture({}, to_key_list));
    manager.cancel_key_list_capture();
    fakes.release(SpecialKey::f8);
    fakes.press(SpecialKey::f8);
    EXPECT_EQ(fired, (std::vector<std::string>{"hold_end", "toggle", "toggle"}));
    EXPECT_EQ(listed, std::vector<std::string>{"F8"});
    manager.stop();
    testing::internal::GetCapturedStdout();
}

// One capture waits at a time: a slot's replaces the key list's and the other way round, the
// one replaced hears that it was given up, and cancelling one kind leaves the other waiting.
// With the listeners stopped nothing can take a press, so the key list's capture does not start.
TEST(KeyCapture, OneCaptureWaitsAtATime) {
    FakeListeners fakes;
    HotkeyCaptureManager manager(fakes.factory());
    std::vector<std::string> listed;
    auto to_key_list = [&](const std::optional<Key>& key) {
        listed.push_back(key ? key->display_name() : "given up");
    };
    manager.on_capture_unbound([&](const dravolin::UnboundCapture& unbound) {
        listed.push_back("slot given up: " + std::string(hotkey_slot_name(unbound.slot)));
    });
    testing::internal::CaptureStdout();
    EXPECT_FALSE(manager.start_key_list_capture({}, to_key_list));
    EXPECT_FALSE(manager.is_capturing_for_key_list());
    ASSERT_TRUE(manager.start());

    ASSERT_TRUE(manager.start_key_list_capture({}, to_key_list));
    manager.start_capture(HotkeySlot::toggle);
    EXPECT_FALSE(manager.is_capturing_for_key_list());
    manager.cancel_key_list_capture();  // not the slot's
    EXPECT_TRUE(manager.is_capturing());
    ASSERT_TRUE(manager.start_key_list_capture({}, to_key_list));
    EXPECT_FALSE(manager.is_capturing());
    manager.cancel_capture();  // not the key list's
    fakes.press(SpecialKey::f6);
    EXPECT_EQ(listed, (std::vector<std::string>{"given up", "slot given up: toggle", "F6"}));
    EXPECT_FALSE(manager.get_hotkey(HotkeySlot::toggle));

    // Stopped, the listeners take nothing: a key list capture still waiting ends.
    ASSERT_TRUE(manager.start_key_list_capture({}, to_key_list));
    manager.stop();
    EXPECT_FALSE(manager.is_capturing_for_key_list());
    EXPECT_EQ(listed.back(), "given up");
    testing::internal::GetCapturedStdout();
}

// Escape gives up any capture, and so does a left press inside the areas to give up (this
// program's window) but outside the ignored ones (its controls); other buttons there are keys.
TEST(KeyCapture, EscapeAndALeftClickAwayGiveUp) {
    const dravolin::ScreenArea window{0, 0, 400, 300};
    const std::pair<ListenerPress, Outcome> cases[] = {
        {ListenerPress::of_key(SpecialKey::esc), Outcome::given_up},
        {ListenerPress::of_button(50, 50, MouseButton::left), Outcome::given_up},
        {ListenerPress::of_button(120, 210, MouseButton::left), Outcome::ignored},
        {ListenerPress::of_button(400, 50, MouseButton::left), Outcome::taken},
        {ListenerPress::of_button(50, 50, MouseButton::right), Outcome::taken},
        {ListenerPress::of_key(SpecialKey::f6), Outcome::taken},
    };
    for (const auto& [press, outcome] : cases) {
        KeyCapture capture;
        capture.start({BUTTON}, {window});
        EXPECT_EQ(capture.offer(press), outcome) << press.key.display_name();
        EXPECT_EQ(capture.is_waiting(), outcome == Outcome::ignored);
    }
}

// The key list lists no ESC and no MOUSE_LEFT by giving up: Escape and any left click (but on
// its own button) end its capture with nothing, and fire no hotkey; the next press acts again.
// Another button is listed.
TEST(KeyCapture, TheKeyListsCaptureIsGivenUpByEscapeAndLeftClicks) {
    FakeListeners fakes;
    HotkeyCaptureManager manager(fakes.factory());
    std::vector<std::string> fired;
    manager.on_toggle([&] { fired.push_back("toggle"); });
    manager.set_hotkey(HotkeySlot::toggle, Key::parse_display_name("ESC"));
    testing::internal::CaptureStdout();
    ASSERT_TRUE(manager.start());
    std::vector<std::string> listed;
    auto to_key_list = [&](const std::optional<Key>& key) {
        listed.push_back(key ? key->display_name() : "given up");
    };
    const std::function<void()> presses[] = {
        [&] { fakes.press(SpecialKey::esc); },
        [&] { fakes.click(MouseButton::left, true, 120, 210); },  // its button: no give up
        [&] { fakes.click(MouseButton::left, true, 800, 600); },
        [&] { fakes.click(MouseButton::right, true, 800, 600); },
    };
    for (const auto& press : presses) {
        ASSERT_TRUE(manager.start_key_list_capture({BUTTON}, to_key_list));
        press();
        fakes.release(SpecialKey::esc);
        for (MouseButton button : {MouseButton::left, MouseButton::right}) {
            fakes.click(button, false, 800, 600);
        }
    }
    EXPECT_EQ(listed, (std::vector<std::string>{"given up", "given up", "MOUSE_RIGHT"}));
    EXPECT_TRUE(fired.empty());
    EXPECT_THAT(testing::internal::GetCapturedStdout(),
                testing::HasSubstr("[HotkeyCaptureManager] Key list capture given up\n"));
    fakes.press(SpecialKey::esc);
    EXPECT_EQ(fired, std::vector<std::string>{"toggle"});
    manager.stop();
}

// Modifiers held when a key, button or wheel notch is pressed are taken with it, in the order
// they went down and without their sides; a modifier pressed and released alone is taken on its
// release, as reported. Escape gives up whatever is held.
TEST(KeyCapture, ModifiersHeldMakeAChordAndAModifierAloneIsTakenOnItsRelease) {
    using dravolin::MouseWheel;
    struct Step {
        bool press;
        ListenerPress what;
    };
    const auto down = [](SpecialKey key) { return Step{true, ListenerPress::of_key(key)}; };
    const auto up = [](SpecialKey key) { return Step{false, ListenerPress::of_key(key)}; };
    const auto click = [](int x, MouseButton button) {
        return Step{true, ListenerPress::of_button(x, 210, button)};
    };
    const auto turn = [](MouseWheel wheel) { return Step{true, ListenerPress::of_wheel(wheel)}; };
    struct Case {
        std::vector<Step> steps;
        Outcome last;
        std::string taken;  // the key taken, when the last outcome is `taken`
    };
    const Case cases[] = {
        {{down(SpecialKey::ctrl_l), down(SpecialKey::f5)}, Outcome::taken, "CTRL+F5"},
        {{down(SpecialKey::shift_r), down(SpecialKey::ctrl_l), down(SpecialKey::shift_l),
          Step{true, ListenerPress::of_key(KeyCode{"a", 65})}},
         Outcome::taken,
         "SHIFT+CTRL+A"},
        {{down(SpecialKey::alt_l), click(0, MouseButton::x1)}, Outcome::taken, "ALT+MOUSE_4"},
        // A left press on the capture's own control still clicks it; elsewhere it is the key.
        {{down(SpecialKey::ctrl_l), click(120, MouseButton::left)}, Outcome::ignored, ""},
        {{down(SpecialKey::ctrl_l), click(300, MouseButton::left)},
         Outcome::taken,
         "CTRL+MOUSE_LEFT"},
        {{turn(MouseWheel::up)}, Outcome::taken, "WHEEL_UP"},
        {{down(SpecialKey::cmd_l), turn(MouseWheel::down)}, Outcome::taken, "WIN+WHEEL_DOWN"},
        {{down(SpecialKey::shift_l), up(SpecialKey::shift_l)}, Outcome::taken, "L-SHIFT"},
        {{down(SpecialKey::ctrl_r), down(SpecialKey::ctrl_r), up(SpecialKey::ctrl_r)},
         Outcome::taken,
         "R-CTRL"},  // auto-repeat changes nothing
        // Two modifiers are no modifier alone; once both are up the capture starts afresh.
        {{down(SpecialKey::ctrl_l), down(SpecialKey::shift_l), up(SpecialKey::shift_l),
          up(SpecialKey::ctrl_l)},
         Outcome::idle,
         ""},
        {{down(SpecialKey::ctrl_l), down(SpecialKey::shift_l), up(SpecialKey::shift_l),
          up(SpecialKey::ctrl_l), down(SpecialKey::f5)},
         Outcome::taken,
         "F5"},
        {{down(SpecialKey::ctrl_l), down(SpecialKey::shift_l), up(SpecialKey::ctrl_l),
          down(SpecialKey::f5)},
         Outcome::taken,
         "SHIFT+F5"},
        // Held from before the capture: its release is no part of it.
        {{up(SpecialKey::alt_l), down(SpecialKey::f5)}, Outcome::taken, "F5"},
        {{down(SpecialKey::ctrl_l), down(SpecialKey::esc)}, Outcome::given_up, ""},
    };
    for (const Case& c : cases) {
        KeyCapture capture;
        capture.start({BUTTON});
        Outcome last = Outcome::idle;
        std::string trace;
        for (const Step& step : c.steps) {
            trace += (step.press ? " +" : " -") + step.what.key.display_name();
            last = step.press ? capture.offer(step.what) : capture.offer_release(step.what.report);
        }
        SCOPED_TRACE(trace);
        EXPECT_EQ(last, c.last);
        EXPECT_EQ(capture.is_waiting(), c.last != Outcome::taken && c.last != Outcome::given_up);
        if (c.last == Outcome::taken) {
            EXPECT_EQ(capture.taken_key()->display_name(), c.taken);
        }
    }
}

// The route hands the key list a chord and a wheel notch; the modifiers pressed for it fire no
// hotkey, even the one bound to a modifier.
TEST(KeyCapture, TheKeyListTakesChordsAndTheWheel) {
    FakeListeners fakes;
    HotkeyCaptureManager manager(fakes.factory());
    std::vector<std::string> fired;
    manager.on_toggle([&] { fired.push_back("toggle"); });
    manager.set_hotkey(HotkeySlot::toggle, Key::parse_display_name("L-CTRL"));
    testing::internal::CaptureStdout();
    ASSERT_TRUE(manager.start());
    std::vector<std::string> listed;
    auto to_key_list = [&](const std::optional<Key>& key) {
        listed.push_back(key ? key->display_name() : "given up");
    };
    ASSERT_TRUE(manager.start_key_list_capture({}, to_key_list));
    fakes.press(SpecialKey::ctrl_l);
    fakes.press(KeyCode{"a", 65});
    fakes.release(KeyCode{"a", 65});
    fakes.release(SpecialKey::ctrl_l);
    ASSERT_TRUE(manager.start_key_list_capture({}, to_key_list));
    fakes.turn(dravolin::MouseWheel::right);
    ASSERT_TRUE(manager.start_key_list_capture({}, to_key_list));
    fakes.press(SpecialKey::alt_r);
    fakes.release(SpecialKey::alt_r);
    EXPECT_EQ(listed, (std::vector<std::string>{"CTRL+A", "WHEEL_RIGHT", "R-ALT"}));
    EXPECT_TRUE(fired.empty());
    fakes.press(SpecialKey::ctrl_l);
    EXPECT_EQ(fired, std::vector<std::string>{"toggle"});
    manager.stop();
    testing::internal::GetCapturedStdout();
}
