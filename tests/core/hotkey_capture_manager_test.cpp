/*
 * Drives a hotkey capture manager with simulated presses and checks the events it fires, the
 * bindings it accepts or refuses and the lines it prints. The fixture's callbacks write each event
 * as text into a locked list, and its standard output is captured for the whole test. A typical
 * test binds slots, presses keys on the fake listeners and compares take() and log() with the
 * expected text. Both calls empty what they return, so calling one halfway drops the output of the
 * preparation. The lifecycle tests build their own manager, because they need one that has not
 * been started.
 */
#include "core/input/hotkey_capture_manager.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/engine/precise_sleep.hpp"
#include "core/platform/fake/fake_listeners.hpp"

using dravolin::FakeListeners;
using dravolin::HotkeyCaptureManager;
using dravolin::HotkeyEdge;
using dravolin::HotkeyEvent;
using dravolin::HotkeySlot;
using dravolin::Key;
using dravolin::KeyCode;
using dravolin::MouseButton;
using dravolin::SpecialKey;
using dravolin::UnboundCapture;
using nlohmann::ordered_json;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

constexpr HotkeySlot TOGGLE = HotkeySlot::toggle;
constexpr HotkeySlot HOLD = HotkeySlot::hold;
constexpr HotkeySlot FOCUS_HOLD = HotkeySlot::focus_hold;
constexpr HotkeySlot RIGHT_CLICK_HOLD = HotkeySlot::right_click_hold;

// What the tests record for a hotkey event: "toggle", "hold_start", "focus_start Q"...
std::string event_text(const HotkeyEvent& event) {
    // Indexed by the slot's numeric value, so the texts must stay in the order of the HotkeySlot
    // enumerators: toggle, hold, focus_hold, right_click_hold.
    static const char* const NAMES[] = {"toggle", "hold", "focus", "rclick"};
    std::string text = NAMES[static_cast<int>(event.slot)];
    // A toggle is a single event with no start and end, so its edge is left out of the text.
    if (event.slot == HotkeySlot::toggle) return text;
    text += event.edge == HotkeyEdge::press ? "_start" : "_end";
    if (event.slot == HotkeySlot::focus_hold && event.edge == HotkeyEdge::press) {
        text += " " + event.key.display_name();
    }
    return text;
}

// The parse result is dereferenced without a check, so a test may pass only names that
// parse_display_name accepts.
Key named(const std::string& name) {
    return *Key::parse_display_name(name);
}

// "given up hold", "refused toggle MOUSE_LEFT", "refused hold F8 (toggle's)".
std::string unbound_text(const UnboundCapture& unbound) {
    const std::string slot(dravolin::hotkey_slot_name(unbound.slot));
    const std::string pressed = unbound.pressed ? " " + unbound.pressed->display_name() : "";
    switch (unbound.reason) {
        case UnboundCapture::Reason::given_up:
            return "given up " + slot;
        case UnboundCapture::Reason::left_button_toggle:
            return "refused " + slot + pressed;
        case UnboundCapture::Reason::key_in_use:
            // The holder is read for this reason alone, as it names the slot that already has the
            // pressed key.
            return "refused " + slot + pressed + " (" +
                   std::string(dravolin::hotkey_slot_name(*unbound.holder)) + "'s)";
    }
    return {};
}

// A started manager on fake listeners whose callbacks write what fired, in order.
class HotkeyManagerTest : public testing::Test {
  protected:
    void SetUp() override {
        manager.on_hotkey([this](const HotkeyEvent& event) { record(event_text(event)); });
        manager.on_key_captured([this](HotkeySlot slot, const Key& key) {
            record("captured " + std::string(dravolin::hotkey_slot_name(slot)) + " " +
                   key.display_name());
        });
        manager.on_capture_unbound(
            [this](const UnboundCapture& unbound) { record(unbound_text(unbound)); });
        // Capturing begins before start() so that its messages do not reach the console. The log()
        // call after it throws them away, and each test begins with an empty log.
        testing::internal::CaptureStdout();
        ASSERT_TRUE(manager.start());
        log();
    }

    // googletest allows one capture of standard output at a time. Without this call the next
    // test's CaptureStdout() would fail.
    void TearDown() override { testing::internal::GetCapturedStdout(); }

    void record(const std::string& event) {
        // Some tests press keys from several threads at once, so the list needs its own lock,
        // separate from the manager's.
        std::lock_guard lock(mutex);
        events.push_back(event);
    }

    std::vector<std::string> take() {
        std::lock_guard lock(mutex);
        return std::exchange(events, {});
    }

    // The log lines printed since the last call.
    std::string log() {
        // Reading the captured text also ends the capture, so a new one is opened at once. This is
        // why each call returns only the lines since the call before.
        std::string text = testing::internal::GetCapturedStdout();
        testing::internal::CaptureStdout();
        return text;
    }

    // Lets go of every key and button the tests press.
    void release_all() {
        for (SpecialKey key : {SpecialKey::esc, SpecialKey::f8, SpecialKey::f9}) fakes.release(key);
        for (MouseButton button : {MouseButton::left, MouseButton::right, MouseButton::x1}) {
            fakes.click(button, false);
        }
    }

    // The slot that set_hotkey may name as the key's holder is ignored here. Tests that use this
    // helper therefore choose keys that no other slot has.
    void bind(HotkeySlot type, const std::string& name, bool enabled = true) {
        manager.set_hotkey(type, named(name));
        manager.set_enabled(type, enabled);
    }

    // Declared before the manager, which takes its factory from it. Members are destroyed in
    // reverse order, so the fakes also outlive the manager.
    FakeListeners fakes;
    HotkeyCaptureManager manager{fakes.factory()};
    std::mutex mutex;
    std::vector<std::string> events;
};

// A held key repeats its key-down report (Windows' auto-repeat reaches the hook): the toggle
// fires once per physical press, whatever the slot's enabled flag.
TEST_F(HotkeyManagerTest, TogglesOncePerPhysicalPressWhateverItsEnabledFlag) {
    bind(TOGGLE, "F8", false);
    manager.on_toggle([this] { record("toggle again"); });
    for (int repeat = 0; repeat < 3; ++repeat) fakes.press(SpecialKey::f8);  // auto-repeat
    fakes.release(SpecialKey::f8);
    fakes.press(SpecialKey::f9);
    fakes.press(SpecialKey::f8);
    // Five key-downs give two toggles: the three repeats count as one press, F9 is not bound, and
    // F8 counts again after its release. The general callback comes before the toggle callback, in
    // the order they were registered.
    EXPECT_THAT(take(), ElementsAre("toggle", "toggle again", "toggle", "toggle again"));
}

// Presses on the controls that start and cancel a capture are not captured.
TEST_F(HotkeyManagerTest, CaptureSkipsPressesInItsIgnoredAreas) {
    bind(TOGGLE, "F8");
    fakes.press(SpecialKey::f8);
    // An area is x, y, width and height, with the far edges outside. The first covers x 100 to 169
    // and y 200 to 234. The click at (369, 234) below is the last pixel inside the second, and x
    // 170 is the first one past the first.
    manager.start_capture(HOLD, {{100, 200, 70, 35}, {300, 200, 70, 35}});
    fakes.click(MouseButton::left, true, 120, 210);
    fakes.click(MouseButton::left, false, 120, 210);
    fakes.click(MouseButton::left, true, 369, 234);
    fakes.click(MouseButton::left, false, 369, 234);
    EXPECT_TRUE(manager.is_capturing());
    fakes.click(MouseButton::left, true, 170, 210);  // just right of the first area
    EXPECT_FALSE(manager.is_capturing());
    EXPECT_EQ(manager.get_hotkey(HOLD), named("MOUSE_LEFT"));
    EXPECT_THAT(take(), ElementsAre("toggle", "captured hold MOUSE_LEFT"));

    // The areas belong to that capture only.
    manager.start_capture(HOLD);
    fakes.click(MouseButton::middle, true, 120, 210);
    EXPECT_EQ(manager.get_hotkey(HOLD), named("MOUSE_MIDDLE"));

    // Only the left button clicks the controls: any other pressed over them is captured.
    for (auto [button, name] :
         {std::pair(MouseButton::x2, "MOUSE_5"), std::pair(MouseButton::right, "MOUSE_RIGHT")}) {
        // Each pass starts a new capture with the area in place, since the press before it ended
        // the last one. The point (120, 210) would be ignored for the left button.
        manager.start_capture(HOLD, {{100, 200, 70, 35}});
        fakes.click(button, true, 120, 210);
        EXPECT_EQ(manager.get_hotkey(HOLD), named(name)) << name;
    }
}

TEST_F(HotkeyManagerTest, HoldStartsOnceAndEndsOnce) {
    bind(HOLD, "F9");
    fakes.press(SpecialKey::f9);
    // The second key-down finds the slot already active and the second release finds it already
    // inactive, so neither fires anything.
    fakes.press(SpecialKey::f9);
    EXPECT_TRUE(manager.is_active(HOLD));
    fakes.release(SpecialKey::f9);
    fakes.release(SpecialKey::f9);
    EXPECT_FALSE(manager.is_active(HOLD));
    EXPECT_THAT(take(), ElementsAre("hold_start", "hold_end"));
}

// One key, one slot: a hold on the toggle's key would start a run that its release could not
// end. Bound one by one, the second slot is refused; bound all at once (a profile), the first
// slot in slot order keeps the key.
TEST_F(HotkeyManagerTest, AKeyAnotherSlotHasIsRefused) {
    bind(TOGGLE, "F8");
    // The answer is the slot that already has the key, or nullopt when the binding was accepted.
    // "f8" and "F8" parse to the same key, so the spelling cannot get past the rule.
    EXPECT_EQ(manager.set_hotkey(HOLD, named("f8")), TOGGLE);
    EXPECT_FALSE(manager.get_hotkey(HOLD));
    EXPECT_EQ(manager.set_hotkey(TOGGLE, named("F8")), std::nullopt) << "its own key again";
    manager.set_enabled(HOLD, true);
    fakes.press(SpecialKey::f8);
    fakes.release(SpecialKey::f8);
    EXPECT_THAT(take(), ElementsAre("toggle"));

    log();
    // The keys are given in slot order and replace all bindings together. F9 goes to toggle, F8 to
    // hold, and the second f9 is dropped from focus_hold. F8 is no conflict, because toggle gives
    // it up in the same call.
    const auto shared =
        manager.set_hotkeys({named("F9"), named("F8"), named("f9"), named("MOUSE_LEFT")});
    ASSERT_EQ(shared.size(), 1u);
    EXPECT_EQ(shared[0].key, named("F9"));
    EXPECT_EQ(shared[0].kept_by, TOGGLE);
    EXPECT_EQ(shared[0].dropped_from, FOCUS_HOLD);
    EXPECT_EQ(log(),
              "[HotkeyCaptureManager] F9 is bound to toggle and focus_hold; focus_hold "
              "left empty\n");
    EXPECT_EQ(manager.get_hotkey(HOLD), named("F8")) << "the old toggle key is free again";
    EXPECT_FALSE(manager.get_hotkey(FOCUS_HOLD));

    // A configuration map is a set of bindings too; the slots it leaves out count.
    manager.set_config(ordered_json::parse(R"({"right_click_hold": {"key": {"name": "F8"}}})"));
    EXPECT_EQ(manager.get_hotkey(HOLD), named("F8"));
    // The slot had MOUSE_LEFT and asked for F8, which hold keeps because it comes earlier in slot
    // order. The refused slot ends up empty and does not go back to its former key.
    EXPECT_FALSE(manager.get_hotkey(RIGHT_CLICK_HOLD));
}

// A chord fires only while its modifiers are down (either side for an unsided one, the side
// named for a sided one); a plain key fires whatever is held, as a player sprinting with Shift
// still toggles. A chord's hold ends when its base goes up.
TEST_F(HotkeyManagerTest, AChordFiresOnlyWithItsModifiersAndAPlainKeyWhateverIsHeld) {
    bind(TOGGLE, "F6");
    bind(HOLD, "CTRL+SHIFT+F9");
    bind(FOCUS_HOLD, "L-ALT+MOUSE_4");
    // Each case holds some modifiers, presses and releases one base key, and lists all that fired.
    // An empty list means that the press was ignored.
    struct Case {
        std::vector<SpecialKey> held;
        std::function<void(FakeListeners&, bool)> press;  // true: down
        std::vector<std::string> fired;
    };
    const auto f6 = [](FakeListeners& f, bool down) {
        down ? f.press(SpecialKey::f6) : f.release(SpecialKey::f6);
    };
    const auto f9 = [](FakeListeners& f, bool down) {
        down ? f.press(SpecialKey::f9) : f.release(SpecialKey::f9);
    };
    const auto x1 = [](FakeListeners& f, bool down) { f.click(MouseButton::x1, down); };
    // Extra modifiers do no harm: CTRL+SHIFT+F9 still fires with Alt held as well. A missing one
    // does, so Ctrl alone with F9 gives nothing, and the right Alt does not stand in for L-ALT.
    const Case cases[] = {
        {{}, f6, {"toggle"}},
        {{SpecialKey::shift_l}, f6, {"toggle"}},
        {{SpecialKey::ctrl_r, SpecialKey::shift_l, SpecialKey::alt_l}, f6, {"toggle"}},
        {{}, f9, {}},
        {{SpecialKey::ctrl_l}, f9, {}},
        {{SpecialKey::ctrl_l, SpecialKey::shift_r}, f9, {"hold_start", "hold_end"}},
        {{SpecialKey::shift_l, SpecialKey::ctrl_r}, f9, {"hold_start", "hold_end"}},
        {{SpecialKey::ctrl_l, SpecialKey::shift_l, SpecialKey::alt_l},
         f9,
         {"hold_start", "hold_end"}},
        {{SpecialKey::alt_l}, x1, {"focus_start L-ALT+MOUSE_4", "focus_end"}},
        {{SpecialKey::alt_r}, x1, {}},
        {{}, x1, {}},
    };
    for (const Case& c : cases) {
        std::string trace;
        for (SpecialKey key : c.held) {
            fakes.press(key);
            trace += dravolin::describe(key) + " ";
        }
        SCOPED_TRACE(trace);
        c.press(fakes, true);
        c.press(fakes, false);
        // The modifiers go up after the base key, so no case leaves one held for the next. The
        // other order, modifiers first, is tested after the loop.
        for (SpecialKey key : c.held) fakes.release(key);
        EXPECT_EQ(take(), c.fired);
    }
    // The hold ends when the base goes up, though the modifiers were let go first.
    fakes.press(SpecialKey::ctrl_l);
    fakes.press(SpecialKey::shift_l);
    fakes.press(SpecialKey::f9);
    fakes.release(SpecialKey::ctrl_l);
    fakes.release(SpecialKey::shift_l);
    EXPECT_TRUE(manager.is_active(HOLD));
    fakes.release(SpecialKey::f9);
    EXPECT_THAT(take(), ElementsAre("hold_start", "hold_end"));
}

// A slot's capture binds the chord pressed, whose name is stored and read back; a wheel notch
// on a hold starts and ends it at once.
TEST_F(HotkeyManagerTest, ASlotCapturesAChordAndTheWheel) {
    manager.start_capture(HOLD);
    // A modifier alone does not complete the capture, which waits for the base key. The left Ctrl
    // pressed here is stored without its side, as CTRL+F9.
    fakes.press(SpecialKey::ctrl_l);
    fakes.press(SpecialKey::f9);
    fakes.release(SpecialKey::f9);
    fakes.release(SpecialKey::ctrl_l);
    EXPECT_EQ(manager.get_hotkey(HOLD), named("CTRL+F9"));
    manager.start_capture(TOGGLE);
    fakes.turn(dravolin::MouseWheel::down);
    EXPECT_EQ(manager.get_hotkey(TOGGLE), named("WHEEL_DOWN"));
    EXPECT_THAT(take(), ElementsAre("captured hold CTRL+F9", "captured toggle WHEEL_DOWN"));

    const ordered_json config = manager.get_config();
    EXPECT_EQ(config["hold"]["key"].dump(), R"({"name":"CTRL+F9","is_mouse":false})");
    // All bindings are cleared first, so the key found afterwards can only have come from the
    // saved configuration.
    manager.set_hotkeys({});
    manager.set_config(config);
    EXPECT_EQ(manager.get_hotkey(HOLD), named("CTRL+F9"));

    manager.set_enabled(HOLD, true);
    bind(HOLD, "WHEEL_UP");
    // The downward notch is the toggle's key from the capture above, and the upward one belongs to
    // the hold. Since a notch has no release, the hold must end by itself or it would stay active.
    fakes.turn(dravolin::MouseWheel::down);
    fakes.turn(dravolin::MouseWheel::up);
    EXPECT_FALSE(manager.is_active(HOLD));
    EXPECT_THAT(take(), ElementsAre("toggle", "hold_start", "hold_end"));
}

TEST_F(HotkeyManagerTest, FocusHoldStartReportsTheConfiguredKeyNotTheEvent) {
    bind(FOCUS_HOLD, "A");
    fakes.press(KeyCode{"A", 65});  // typed with Shift
    EXPECT_THAT(take(), ElementsAre("focus_start A"));
}

TEST_F(HotkeyManagerTest, RightClickHoldFollowsTheMouseButton) {
    bind(RIGHT_CLICK_HOLD, "MOUSE_RIGHT");
    fakes.click(MouseButton::right, true);
    // The release of a button that the slot is not bound to must not end the hold.
    fakes.click(MouseButton::left, false);
    fakes.click(MouseButton::right, false);
    EXPECT_THAT(take(), ElementsAre("rclick_start", "rclick_end"));
}

TEST_F(HotkeyManagerTest, DisabledHoldDoesNotStartButOneDisabledWhileHeldStillEnds) {
    bind(HOLD, "F9", false);
    fakes.press(SpecialKey::f9);
    fakes.release(SpecialKey::f9);
    EXPECT_THAT(take(), IsEmpty());

    manager.set_enabled(HOLD, true);
    fakes.press(SpecialKey::f9);
    // Disabling a slot prevents new starts only. The release must still report the end, or
    // whatever hold_start set going would never be told to finish.
    manager.set_enabled(HOLD, false);
    EXPECT_TRUE(manager.is_active(HOLD));
    fakes.release(SpecialKey::f9);
    EXPECT_THAT(take(), ElementsAre("hold_start", "hold_end"));
}

// Being active belongs to the slot and not to the key that started it. After the key is replaced,
// the slot stays active and waits for the release of the key it has now.
TEST_F(HotkeyManagerTest, HoldWhoseKeyIsReplacedWhileHeldEndsOnTheNewKeysRelease) {
    bind(HOLD, "F9");
    fakes.press(SpecialKey::f9);
    manager.set_hotkey(HOLD, named("F10"));
    fakes.press(SpecialKey::f10);   // already active: no second start
    fakes.release(SpecialKey::f9);  // no longer its key
    EXPECT_TRUE(manager.is_active(HOLD));
    fakes.release(SpecialKey::f10);
    EXPECT_THAT(take(), ElementsAre("hold_start", "hold_end"));
}

// Each capture ends with its first press (but a left click on its controls): the press fires no
// hotkey, and a slot that does not take it keeps its key. Escape and a left click on this
// program's window give up; the left button elsewhere is refused for the toggle, whose every
// click would toggle, and bound for a hold; a key that another slot has is refused.
TEST_F(HotkeyManagerTest, CaptureEndsWithTheNextPressByTheRules) {
    // The window at (0, 0), 400 x 300; the slot's button, a control, inside it.
    const std::vector<dravolin::ScreenArea> controls = {{100, 200, 70, 35}};
    // The window covers x 0 to 399 and y 0 to 299. A left click at (399, 299) therefore still
    // gives up, while one at (400, 50) counts as elsewhere.
    const std::vector<dravolin::ScreenArea> window = {{0, 0, 400, 300}};
    struct Case {
        HotkeySlot target;
        std::function<void(FakeListeners&)> press;
        std::string outcome;
        std::string toggle_after;
        std::string hold_after;
    };
    // The last three rows separate a key in use from the slot's own key: F8 is refused for the
    // hold because toggle has it, but toggle may capture F8 again.
    const std::vector<Case> cases = {
        {TOGGLE, [](FakeListeners& f) { f.press(SpecialKey::esc); }, "given up toggle", "F8", "F9"},
        {HOLD, [](FakeListeners& f) { f.press(SpecialKey::esc); }, "given up hold", "F8", "F9"},
        {TOGGLE, [](FakeListeners& f) { f.click(MouseButton::left, true, 50, 50); },
         "given up toggle", "F8", "F9"},
        {HOLD, [](FakeListeners& f) { f.click(MouseButton::left, true, 399, 299); },
         "given up hold", "F8", "F9"},
        {TOGGLE, [](FakeListeners& f) { f.click(MouseButton::left, true, 400, 50); },
         "refused toggle MOUSE_LEFT", "F8", "F9"},
        {HOLD, [](FakeListeners& f) { f.click(MouseButton::left, true, 900, 700); },
         "captured hold MOUSE_LEFT", "F8", "MOUSE_LEFT"},
        {FOCUS_HOLD, [](FakeListeners& f) { f.click(MouseButton::left, true, 900, 700); },
         "captured focus_hold MOUSE_LEFT", "F8", "F9"},
        // Only a left click clicks away: another button on the window is the key meant.
        {TOGGLE, [](FakeListeners& f) { f.click(MouseButton::right, true, 50, 50); },
         "captured toggle MOUSE_RIGHT", "MOUSE_RIGHT", "F9"},
        {HOLD, [](FakeListeners& f) { f.click(MouseButton::x1, true, 50, 50); },
         "captured hold MOUSE_4", "F8", "MOUSE_4"},
        {HOLD, [](FakeListeners& f) { f.press(SpecialKey::f8); }, "refused hold F8 (toggle's)",
         "F8", "F9"},
        {TOGGLE, [](FakeListeners& f) { f.press(SpecialKey::f9); }, "refused toggle F9 (hold's)",
         "F8", "F9"},
        {TOGGLE, [](FakeListeners& f) { f.press(SpecialKey::f8); }, "captured toggle F8", "F8",
         "F9"},
    };
    for (const auto& c : cases) {
        bind(TOGGLE, "F8");
        bind(HOLD, "F9", false);
        // One row binds MOUSE_LEFT to focus_hold. Without this reset, the slot would keep the
        // button and a later row that captures it would be refused.
        manager.set_hotkey(FOCUS_HOLD, std::nullopt);
        const std::string slot(dravolin::hotkey_slot_name(c.target));
        manager.start_capture(c.target, controls, window);
        EXPECT_EQ(log(), "[HotkeyCaptureManager] Capture mode started for: " + slot + "\n");
        c.press(fakes);
        // A single entry is expected, which also proves that the capturing press did not act as a
        // hotkey, even when F8 is the toggle's current key.
        EXPECT_THAT(take(), ElementsAre(c.outcome)) << "fires no hotkey";
        EXPECT_FALSE(manager.is_capturing()) << c.outcome;
        EXPECT_FALSE(manager.get_capture_target()) << c.outcome;
        EXPECT_EQ(manager.get_hotkey(TOGGLE)->display_name(), c.toggle_after) << c.outcome;
        EXPECT_EQ(manager.get_hotkey(HOLD)->display_name(), c.hold_after) << c.outcome;
        EXPECT_FALSE(manager.is_enabled(HOLD)) << "capture does not change enabled";
        // Keys go up and leftover lines are dropped, so that the next case starts with nothing
        // held and its log check sees only its own starting line.
        release_all();
        log();
    }
}

// What the console says of a capture that binds nothing.
TEST_F(HotkeyManagerTest, CapturesThatBindNothingSaySo) {
    bind(TOGGLE, "F8");
    const std::pair<std::function<void()>, std::string> cases[] = {
        {[this] { fakes.press(SpecialKey::esc); }, "Capture mode given up for: toggle"},
        {[this] { fakes.click(MouseButton::left, true); },
         "Refused MOUSE_LEFT for toggle: every click would start or stop spamming"},
    };
    for (const auto& [press, line] : cases) {
        // No window area is passed here, so the left click is not taken as clicking away. For the
        // toggle it falls under the left-button rule and is refused.
        manager.start_capture(TOGGLE);
        log();
        press();
        EXPECT_EQ(log(), "[HotkeyCaptureManager] " + line + "\n");
        release_all();
    }
    manager.start_capture(HOLD);
    log();
    fakes.press(SpecialKey::f8);
    EXPECT_EQ(log(), "[HotkeyCaptureManager] Refused F8 for hold: it is the toggle key\n");
}

TEST_F(HotkeyManagerTest, ReleaseOfTheCapturingPressCanEndAnEarlierHold) {
    bind(HOLD, "F9");
    fakes.press(SpecialKey::f9);
    // F9 is still down when this capture begins, so its next repeat counts as the first press. It
    // is refused because the hold has that key, but the refusal leaves the hold active and the
    // later release ends it.
    manager.start_capture(TOGGLE);
    fakes.press(SpecialKey::f9);  // auto-repeat ends the capture: the hold's own key
    fakes.release(SpecialKey::f9);
    EXPECT_THAT(take(), ElementsAre("hold_start", "refused toggle F9 (hold's)", "hold_end"));
}

TEST_F(HotkeyManagerTest, RetargetedCaptureBindsTheLastTargetOnly) {
    bind(HOLD, "F9");
    manager.start_capture(HOLD);
    // Starting again replaces the target without cancelling first. Exactly one slot waits at a
    // time, and hold keeps the F9 it had.
    manager.start_capture(TOGGLE);
    EXPECT_EQ(manager.get_capture_target(), TOGGLE);
    fakes.press(SpecialKey::f8);
    EXPECT_THAT(take(), ElementsAre("captured toggle F8"));
    EXPECT_EQ(manager.get_hotkey(HOLD)->display_name(), "F9");
    EXPECT_EQ(manager.get_hotkey(TOGGLE)->display_name(), "F8");
}

TEST_F(HotkeyManagerTest, CancelledCaptureBindsNothing) {
    manager.start_capture(TOGGLE);
    manager.cancel_capture();
    // Cancelling with no capture open is allowed and changes nothing, though it prints its line
    // again.
    manager.cancel_capture();
    fakes.press(SpecialKey::f8);
    EXPECT_THAT(take(), IsEmpty());
    EXPECT_FALSE(manager.get_hotkey(TOGGLE));
    EXPECT_EQ(log(),
              "[HotkeyCaptureManager] Capture mode started for: toggle\n"
              "[HotkeyCaptureManager] Capture mode cancelled\n"
              "[HotkeyCaptureManager] Capture mode cancelled\n");
}

TEST_F(HotkeyManagerTest, TwoRacingPressesCompleteOneCaptureOnce) {
    // A race may need many attempts to show itself, hence the rounds. The hold slot is disabled by
    // default, so the losing press adds no hold_start even when it is the key bound in this or an
    // earlier round.
    for (int round = 0; round < 200; ++round) {
        manager.start_capture(HOLD);
        std::atomic<int> ready{0};
        auto racer = [&](auto press) {
            return std::thread([&, press] {
                ready.fetch_add(1);
                // Each thread waits until both are running, so that the two presses arrive as
                // close together as possible.
                while (ready.load() < 2) {
                }
                press();
            });
        };
        std::thread keyboard = racer([&] { fakes.press(SpecialKey::f1); });
        std::thread mouse = racer([&] { fakes.click(MouseButton::middle, true); });
        keyboard.join();
        mouse.join();
        auto fired = take();
        ASSERT_EQ(fired.size(), 1u) << "round " << round;
        // Either press may win. The test only requires that the event reported is the one whose
        // key was bound.
        EXPECT_EQ(fired[0], "captured hold " + manager.get_hotkey(HOLD)->display_name());
    }
}

// Names reach the manager only through the slot name table, which knows exactly the four.
TEST_F(HotkeyManagerTest, UnknownTypeNamesAreIgnored) {
    // The lookup is exact: "Toggle" with a capital is as unknown as a made-up name.
    for (const char* name : {"bogus", "Toggle", ""}) {
        EXPECT_FALSE(dravolin::hotkey_slot_named(name)) << name;
    }
    for (HotkeySlot slot : dravolin::HOTKEY_SLOTS) {
        EXPECT_EQ(dravolin::hotkey_slot_named(dravolin::hotkey_slot_name(slot)), slot);
    }
    const ordered_json before = manager.get_config();
    log();
    // An unknown slot name is skipped without a message, even though its entry is well formed. A
    // malformed entry under a known name does print one, as a later test shows.
    manager.set_config({{"bogus", {{"key", {{"name", "F8"}}}, {"enabled", true}}}});
    EXPECT_EQ(manager.get_config().dump(), before.dump());
    EXPECT_EQ(log(), "") << "no message";
}

TEST_F(HotkeyManagerTest, StopClearsActiveSlotsSilentlyAndStartMakesNewListeners) {
    bind(HOLD, "F9");
    bind(RIGHT_CLICK_HOLD, "MOUSE_RIGHT");
    fakes.press(SpecialKey::f9);
    fakes.click(MouseButton::right, true);
    take();
    log();

    manager.stop();
    // The second stop() finds nothing running and prints nothing, so one line is expected for the
    // two calls.
    manager.stop();
    EXPECT_EQ(log(), "[HotkeyCaptureManager] Listeners stopped\n");
    EXPECT_FALSE(manager.is_running());
    EXPECT_FALSE(manager.is_active(HOLD));
    EXPECT_FALSE(manager.is_active(RIGHT_CLICK_HOLD));
    EXPECT_EQ(fakes.running(), 0);
    fakes.release(SpecialKey::f9);
    // No hold_end was recorded, neither by stop() nor by the late release. Code that relies on the
    // end event has to handle a stopped manager itself.
    EXPECT_THAT(take(), IsEmpty());

    // A capture can be opened while the manager is stopped. It stays open across the restart and
    // is completed by the first press that the new listeners report.
    manager.start_capture(TOGGLE);
    fakes.press(SpecialKey::f8);
    EXPECT_TRUE(manager.is_capturing()) << "nothing completes a capture while stopped";

    ASSERT_TRUE(manager.start());
    ASSERT_TRUE(manager.start());
    // Two of each kind were made in all: one pair by SetUp and one by the restart. The second
    // start() finds the manager running and makes none.
    EXPECT_EQ(fakes.keyboards_made(), 2);
    EXPECT_EQ(fakes.mice_made(), 2);
    fakes.press(SpecialKey::f8);
    EXPECT_THAT(take(), ElementsAre("captured toggle F8"));
}

TEST_F(HotkeyManagerTest, FailingCallbacksAreReportedOneByOne) {
    bind(TOGGLE, "F8");
    bind(HOLD, "F9");
    // A callback that throws must not stop the ones registered after it, so "toggle after" is
    // still recorded. The thrown int below is no std::exception and has no message, so it is
    // logged as an unknown error.
    manager.on_toggle([] { throw std::runtime_error("toggle broke"); });
    manager.on_toggle([this] { record("toggle after"); });
    manager.on_hold_end([] { throw 42; });
    manager.on_key_captured(
        [](HotkeySlot, const Key&) { throw std::runtime_error("capture broke"); });
    log();
    fakes.press(SpecialKey::f8);
    fakes.release(SpecialKey::f8);
    fakes.press(SpecialKey::f9);
    fakes.release(SpecialKey::f9);
    manager.start_capture(HOLD);
    fakes.press(SpecialKey::f7);
    EXPECT_THAT(take(), ElementsAre("toggle", "toggle after", "hold_start", "hold_end",
                                    "captured hold F7"));
    EXPECT_EQ(log(),
              "[HotkeyCaptureManager] Error in toggle callback: toggle broke\n"
              "[HotkeyCaptureManager] Error in hold_end callback: unknown error\n"
              "[HotkeyCaptureManager] Capture mode started for: hold\n"
              "[HotkeyCaptureManager] Captured F7 for hold\n"
              "[HotkeyCaptureManager] Error in capture callback: capture broke\n");
}

TEST_F(HotkeyManagerTest, PressCallbacksMayCallTheManagerEvenToStopIt) {
    bind(TOGGLE, "F8");
    manager.on_toggle([this] {
        manager.set_hotkey(HOLD, named("F9"));  // the lock is re-entrant
        record(manager.get_status()["hotkeys"]["hold"]["key"].get<std::string>());
        // stop() is called on the thread that is delivering the press, so it must not wait for
        // that delivery to finish, or neither would ever return.
        manager.stop();
    });
    fakes.press(SpecialKey::f8);
    EXPECT_THAT(take(), ElementsAre("toggle", "F9"));
    EXPECT_FALSE(manager.is_running());
}

TEST_F(HotkeyManagerTest, PressCallbacksHoldTheLockOtherThreadsWaitFor) {
    bind(TOGGLE, "F8");
    std::atomic<bool> in_callback{false}, release_callback{false};
    // This runs after the fixture's own callback, which has already recorded "toggle". It then
    // keeps the manager's lock until the test lets it go.
    manager.on_toggle([&] {
        in_callback = true;
        while (!release_callback) std::this_thread::yield();
        record("callback done");
    });
    std::thread listener([&] { fakes.press(SpecialKey::f8); });
    while (!in_callback) std::this_thread::yield();
    // The flag says only that the thread is running, not that it has reached the lock. The pause
    // below covers that gap. A slow thread cannot make the test fail, as it would only record its
    // line later.
    std::atomic<bool> gui_started{false};
    std::thread gui([&] {
        gui_started = true;
        manager.set_enabled(HOLD, true);
        record("gui call done");
    });
    while (!gui_started) std::this_thread::yield();
    dravolin::precise_sleep(0.05);  // gives the GUI call time to overtake, were it not blocked
    release_callback = true;
    listener.join();
    gui.join();
    // If callbacks ran without the lock, the GUI call would finish during the pause and its line
    // would come before "callback done".
    EXPECT_THAT(take(), ElementsAre("toggle", "callback done", "gui call done"));
}

TEST(HotkeyManagerLifecycle, StartFailsCleanlyWhenAListenerCannotStart) {
    FakeListeners fakes;
    HotkeyCaptureManager manager(fakes.factory());
    // With starting made to fail, start() must return false, print nothing and leave no listener
    // running, so that a later attempt begins from a stopped manager.
    fakes.fail_start(true);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(manager.start());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(manager.is_running());
    EXPECT_EQ(fakes.running(), 0);
}

// The toggle's callback stops the manager on the listener's thread while another thread starts
// it again and again: the listener handles are never torn, and there is never more than one
// pair of listeners running once start() has returned.
TEST(HotkeyManagerLifecycle, StopFromACallbackRacingWithStartLeavesOnePairAtMost) {
    FakeListeners fakes;
    HotkeyCaptureManager manager(fakes.factory());
    manager.set_hotkey(TOGGLE, named("F6"));
    manager.on_toggle([&] { manager.stop(); });
    testing::internal::CaptureStdout();
    std::atomic<bool> done{false};
    std::thread presser([&] {
        while (!done) fakes.press(SpecialKey::f6);
    });
    int most_running = 0;
    for (int round = 0; round < 2000; ++round) {
        manager.start();
        // Counted straight after start() returns, when the callback may already have stopped the
        // pair again. Lower numbers are therefore normal, and only more than one keyboard and one
        // mouse listener would be an error.
        most_running = std::max(most_running, fakes.running());
    }
    done = true;
    // The presser is joined before the last stop(), so no callback can still be running when the
    // listeners are counted.
    presser.join();
    manager.stop();
    testing::internal::GetCapturedStdout();
    EXPECT_LE(most_running, 2);
    EXPECT_EQ(fakes.running(), 0);
}

TEST(HotkeyManagerLifecycle, StartsWithOnlyTheToggleEnabledAndNoKeys) {
    FakeListeners fakes;
    HotkeyCaptureManager manager(fakes.factory());
    // The exact text fixes both the defaults and the order of slots and members. A slot without a
    // key is written as null and is not left out.
    EXPECT_EQ(manager.get_config().dump(),
              R"({"toggle":{"key":null,"enabled":true},"hold":{"key":null,"enabled":false},)"
              R"("focus_hold":{"key":null,"enabled":false},)"
              R"("right_click_hold":{"key":null,"enabled":false}})");
    // The status can be read before start(). Unlike the configuration, it gives a bound key as its
    // plain name, and it adds whether each slot is active.
    EXPECT_EQ(manager.get_status().dump(),
              R"({"running":false,"capturing":false,"capture_target":null,"hotkeys":{)"
              R"("toggle":{"key":null,"enabled":true,"active":false},)"
              R"("hold":{"key":null,"enabled":false,"active":false},)"
              R"("focus_hold":{"key":null,"enabled":false,"active":false},)"
              R"("right_click_hold":{"key":null,"enabled":false,"active":false}}})");
    EXPECT_FALSE(manager.is_running());
}

TEST_F(HotkeyManagerTest, SetConfigAppliesEachKnownEntryByTheRules) {
    bind(TOGGLE, "F6");
    bind(HOLD, "F9", false);
    bind(FOCUS_HOLD, "Q", false);
    bind(RIGHT_CLICK_HOLD, "MOUSE_RIGHT", false);
    fakes.press(SpecialKey::f9);  // not enabled: stays inactive
    log();

    manager.set_config(ordered_json::parse(R"({
        "hold": {"key": {"name": "mouse_4"}},
        "focus_hold": {"key": {}, "enabled": false},
        "right_click_hold": {"enabled": true},
        "bogus": {"key": {"name": "F1"}}
    })"));
    // A slot that the map leaves out, like toggle, stays as it was. In an entry that is present, a
    // missing enabled means true, so hold is switched on, and a missing or empty key unbinds the
    // slot, so right_click_hold loses MOUSE_RIGHT.
    EXPECT_EQ(manager.get_config().dump(),
              R"({"toggle":{"key":{"name":"F6","is_mouse":false},"enabled":true},)"
              R"("hold":{"key":{"name":"MOUSE_4","is_mouse":true},"enabled":true},)"
              R"("focus_hold":{"key":null,"enabled":false},)"
              R"("right_click_hold":{"key":null,"enabled":true}})");
    EXPECT_EQ(log(), "");
}

TEST_F(HotkeyManagerTest, SetConfigLeavesMalformedEntriesAndSaysSo) {
    bind(TOGGLE, "F6");
    bind(HOLD, "F9");
    log();
    // An entry is applied whole or not at all. focus_hold has a usable key, but "yes" is no
    // boolean, so E is not bound either. The last entry is valid, since a null key simply means
    // none.
    manager.set_config(ordered_json::parse(R"({
        "toggle": "F7",
        "hold": {"key": "F10"},
        "focus_hold": {"key": {"name": "E"}, "enabled": "yes"},
        "right_click_hold": {"key": null, "enabled": false}
    })"));
    EXPECT_EQ(manager.get_hotkey(TOGGLE)->display_name(), "F6");
    EXPECT_EQ(manager.get_hotkey(HOLD)->display_name(), "F9");
    EXPECT_FALSE(manager.get_hotkey(FOCUS_HOLD));
    EXPECT_FALSE(manager.is_enabled(RIGHT_CLICK_HOLD));
    std::string expected;
    // One line is expected for each rejected entry, in slot order, and none for right_click_hold.
    for (const char* type : {"toggle", "hold", "focus_hold"}) {
        expected += std::string("[HotkeyCaptureManager] Ignored hotkey configuration for ") + type +
                    ": expected a map with a key map and a true/false enabled\n";
    }
    EXPECT_EQ(log(), expected);

    manager.set_config(ordered_json::array());
    EXPECT_EQ(log(), "[HotkeyCaptureManager] Ignored hotkey configuration: not a map\n");
}

// A key captured on a German keyboard is saved by its name and loaded into a new manager: it is
// still the toggle's key. Upper-casing would have named it "SS", which names no key.
TEST_F(HotkeyManagerTest, ACapturedSharpSSurvivesSaveAndLoad) {
    // The key is reported with its character and a code, but the configuration stores the name
    // alone. After loading, the match depends on the character.
    const KeyCode sharp_s{"\u00DF", 0xDB};
    manager.start_capture(TOGGLE);
    fakes.press(sharp_s);
    ordered_json saved = manager.get_config();
    EXPECT_EQ(saved["toggle"]["key"]["name"], "\u00DF");

    // The second manager gets its own fakes, so the press sent to them cannot reach the fixture's
    // manager and record an event there.
    FakeListeners other_fakes;
    HotkeyCaptureManager reloaded(other_fakes.factory());
    reloaded.on_toggle([this] { record("reloaded toggle"); });
    // Writing the configuration as text and parsing it again puts the character through the same
    // encoding that storing it as JSON text would.
    reloaded.set_config(ordered_json::parse(saved.dump()));
    ASSERT_TRUE(reloaded.start());
    other_fakes.press(sharp_s);
    EXPECT_THAT(take(), ElementsAre("captured toggle \u00DF", "reloaded toggle"));
}

TEST_F(HotkeyManagerTest, SetConfigKeepsActiveAndStatusShowsIt) {
    bind(HOLD, "F9");
    fakes.press(SpecialKey::f9);
    // F9 is still held when the key becomes F10. The slot stays active, so the status below shows
    // F10 as active although F10 was never pressed.
    manager.set_config(ordered_json::parse(R"({"hold": {"key": {"name": "F10"}}})"));
    manager.start_capture(FOCUS_HOLD);
    EXPECT_EQ(manager.get_status().dump(),
              R"({"running":true,"capturing":true,"capture_target":"focus_hold","hotkeys":{)"
              R"("toggle":{"key":null,"enabled":true,"active":false},)"
              R"("hold":{"key":"F10","enabled":true,"active":true},)"
              R"("focus_hold":{"key":null,"enabled":false,"active":false},)"
              R"("right_click_hold":{"key":null,"enabled":false,"active":false}}})");
}

}  // namespace
