#include "core/engine/input_handler.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/platform/fake/fake_held_input.hpp"
#include "core/platform/fake/fake_injection.hpp"
#include "test_support.hpp"

using dravolin::FakeHeldInput;
using dravolin::FakeInjection;
using dravolin::Humanizer;
using dravolin::HumanizerConfig;
using dravolin::InputHandler;
using dravolin::MouseButton;
using Kind = FakeInjection::Kind;

namespace {

// A handler on a recording fake; press durations drawn from its humanizer are a fixed 200 ms,
// so a drawn hold cannot be mistaken for an immediate release.
struct HandlerOnFake {
    explicit HandlerOnFake(std::set<std::string> unknown = {}) : humanizer(fixed_hold_config()) {
        auto backend = std::make_unique<FakeInjection>(std::move(unknown));
        fake = backend.get();
        handler = std::make_unique<InputHandler>(&humanizer, std::move(backend));
    }

    static HumanizerConfig fixed_hold_config() {
        HumanizerConfig config;
        config.min_press_duration = 0.2;
        config.max_press_duration = 0.2;
        return config;
    }

    Humanizer humanizer;
    FakeInjection* fake;
    std::unique_ptr<InputHandler> handler;
};

double gap_seconds(const FakeInjection::Call& first, const FakeInjection::Call& second) {
    return std::chrono::duration<double>(second.when - first.when).count();
}

// One down and one up of the same key or button, sent.
void expect_press(const std::vector<FakeInjection::Call>& calls, bool is_button,
                  const std::string& name) {
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].kind, is_button ? Kind::BUTTON_DOWN : Kind::KEY_DOWN);
    EXPECT_EQ(calls[1].kind, is_button ? Kind::BUTTON_UP : Kind::KEY_UP);
    for (const auto& call : calls) {
        EXPECT_EQ(call.name, name);
        EXPECT_TRUE(call.sent);
    }
}

// One note the held-input record should hold, in order.
struct ExpectedNote {
    bool down;
    const char* name;
    bool is_button;
    std::size_t injected_before;
};

void expect_notes(const FakeHeldInput& record, const std::vector<ExpectedNote>& expected) {
    auto notes = record.notes();
    ASSERT_EQ(notes.size(), expected.size());
    for (std::size_t i = 0; i < notes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(notes[i].down, expected[i].down);
        EXPECT_EQ(notes[i].name, expected[i].name);
        EXPECT_EQ(notes[i].is_button, expected[i].is_button);
        EXPECT_EQ(notes[i].injected_before, expected[i].injected_before);
    }
}

}  // namespace

TEST(InputHandlerVocabulary, ActionNamesReachTheBackendAsCanonicalKeysOrButtons) {
    struct Case {
        const char* action;
        bool is_button;
        const char* sent_as;
    };
    const Case cases[] = {
        {"Left Click", true, "left"},
        {" LEFT_CLICK ", true, "left"},
        {"mouse_left", true, "left"},
        {"leftclick", true, "left"},
        {"RightClick", true, "right"},
        {"right click", true, "right"},
        {"mouse_right", true, "right"},
        {"middle_click", true, "middle"},
        {"mouse_middle", true, "middle"},
        {"left", false, "left"},
        {"RIGHT", false, "right"},
        {"Return", false, "enter"},
        {"ESCAPE", false, "esc"},
        {"Control", false, "ctrl"},
        {"spacebar", false, "space"},
        {"\tSpace\n", false, "space"},
        {" F12 ", false, "f12"},
        {"mouse_4", false, "mouse_4"},
        {"MOUSE_5", false, "mouse_5"},
        {"a", false, "a"},
        {"A", false, "a"},
        {"L-Shift", false, "l-shift"},
        {"VK_186", false, "vk_186"},
        {"pgdn", false, "pgdn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        HandlerOnFake h;
        h.handler->perform_action(c.action, 0.0);
        expect_press(h.fake->calls(), c.is_button, c.sent_as);
    }
}

TEST(InputHandlerVocabulary, MouseButtonValuesAndClickHelpersClickDirectly) {
    struct Case {
        void (*act)(InputHandler&);
        const char* button;
    };
    const Case cases[] = {
        {[](InputHandler& h) { h.perform_action(MouseButton::right, 0.0); }, "right"},
        {[](InputHandler& h) { h.perform_action(MouseButton::middle, 0.0); }, "middle"},
        {[](InputHandler& h) { h.click(MouseButton::left, 0.0); }, "left"},
        {[](InputHandler& h) { h.left_click(0.0); }, "left"},
        {[](InputHandler& h) { h.right_click(0.0); }, "right"},
        {[](InputHandler& h) { h.middle_click(0.0); }, "middle"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        HandlerOnFake h;
        c.act(*h.handler);
        expect_press(h.fake->calls(), true, c.button);
    }
}

TEST(InputHandlerVocabulary, KeyDownAndKeyUpSendOneEventEach) {
    HandlerOnFake h;
    h.handler->key_down(" Escape");
    h.handler->key_up("ESC");
    auto calls = h.fake->calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].kind, Kind::KEY_DOWN);
    EXPECT_EQ(calls[1].kind, Kind::KEY_UP);
    EXPECT_EQ(calls[0].name, "esc");
    EXPECT_EQ(calls[1].name, "esc");
}

// Lower bounds are exact (a sleep never ends early); upper bounds only catch a wrong source.
TEST(InputHandlerHold, GivenDurationIsUsedAsIsAndAbsentOneIsDrawn) {
    struct Case {
        const char* what;
        std::optional<double> duration;
        double at_least;
        double below;
    };
    const Case cases[] = {
        {"zero releases at once", 0.0, 0.0, 0.15},
        {"given 50 ms", 0.05, 0.05, 0.15},
        {"absent draws 200 ms", std::nullopt, 0.2, 5.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* action : {"x", "right_click"}) {
            HandlerOnFake h;
            h.handler->perform_action(action, c.duration);
            auto calls = h.fake->calls();
            ASSERT_EQ(calls.size(), 2u);
            EXPECT_GE(gap_seconds(calls[0], calls[1]), c.at_least);
            EXPECT_LT(gap_seconds(calls[0], calls[1]), c.below);
        }
    }
}

TEST(InputHandlerUnknown, UnknownNameSendsNothingAndIsReportedOncePerName) {
    HandlerOnFake h({"caps", "mouse_5"});
    testing::internal::CaptureStdout();
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            for (int j = 0; j < 5; ++j) {
                EXPECT_FALSE(h.handler->perform_action("CAPS", 0.0));
                EXPECT_FALSE(h.handler->perform_action("mouse_5"));  // no hold: nothing pressed
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_TRUE(h.handler->perform_action("q", 0.0));
    std::string output = testing::internal::GetCapturedStdout();

    EXPECT_EQ(output,
              output.find("caps") < output.find("mouse_5")
                  ? "[InputHandler] Unknown key: caps\n[InputHandler] Unknown key: mouse_5\n"
                  : "[InputHandler] Unknown key: mouse_5\n[InputHandler] Unknown key: caps\n");
    auto calls = h.fake->calls();
    ASSERT_EQ(calls.size(), 40u + 2u);
    for (std::size_t i = 0; i < 40; ++i) {
        EXPECT_EQ(calls[i].kind, Kind::KEY_DOWN) << "no release follows a refused press";
        EXPECT_FALSE(calls[i].sent);
    }
    expect_press({calls.begin() + 40, calls.end()}, false, "q");
}

// Asked without pressing, the handler answers as a press then does: the name goes to the backend
// as the press would send it (aliases resolved, mouse action names as buttons), and a blank
// name is no key on any backend. Asking sends nothing and prints nothing.
TEST(InputHandlerCanPress, AnswersAsThePressDoesWithoutSendingAnything) {
    struct Case {
        const char* action;
        bool pressable;
    };
    // The names this fake lacks: "ESCAPE" reaches it as "esc", "middle_click" as the button
    // "middle".
    // A chord is pressable when each of its keys is.
    HandlerOnFake h({"notakey", "ctrl+foo", "???", "vk_999", "mouse_9", "middle", "esc"});
    const Case cases[] = {
        {"a", true},          {" Return ", true},    {"ESCAPE", false},       {"spacebar", true},
        {"Left Click", true}, {"mouse_right", true}, {"mouse_4", true},       {"left", true},
        {"notakey", false},   {"NotAKey", false},    {"ctrl+foo", false},     {"???", false},
        {"vk_999", false},    {"mouse_9", false},    {"middle_click", false}, {"", false},
        {" \t ", false},      {"ctrl+a", true},      {"shift+escape", false}, {"wheel_down", true},
    };
    testing::internal::CaptureStdout();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        EXPECT_EQ(h.handler->can_press(c.action), c.pressable);
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(h.fake->calls().empty());

    testing::internal::CaptureStdout();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        EXPECT_EQ(h.handler->perform_action(c.action, 0.0), c.pressable);
    }
    EXPECT_NE(testing::internal::GetCapturedStdout().find("[InputHandler] Unknown key: (blank)\n"),
              std::string::npos);
    // By default the fake presses every name but a blank one.
    HandlerOnFake knows_all;
    EXPECT_TRUE(knows_all.handler->can_press("notakey"));
    EXPECT_FALSE(knows_all.handler->can_press(" "));
}

TEST(InputHandlerUnknown, WithoutABackendNothingIsSentAndSaysSo) {
    Humanizer humanizer;
    testing::internal::CaptureStdout();
    InputHandler handler(&humanizer, dravolin::NoInjectionBackend{});
    EXPECT_FALSE(handler.is_available());
    EXPECT_FALSE(handler.perform_action("a", 0.0));
    EXPECT_FALSE(handler.perform_action(MouseButton::left, 0.0));
    EXPECT_FALSE(handler.can_press("a"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[InputHandler] No input injection available (on X11: no display or no XTest); "
              "key presses and clicks will do nothing\n");
    EXPECT_EQ(handler.get_backend_info()["backend"], "none");
}

TEST(InputHandlerInfo, GivenBackendIsTaggedPortable) {
    HandlerOnFake h;
#ifdef _WIN32
    const char* expected = R"({"backend":"portable","platform":"win32","is_windows":true})";
#else
    const char* expected = R"({"backend":"portable","platform":"linux","is_windows":false})";
#endif
    EXPECT_EQ(h.handler->get_backend_info().dump(), expected);
    EXPECT_EQ(&h.handler->humanizer, &h.humanizer);
}

// The record of what is held names a key from before its down event until after its up event,
// so that a run ended anywhere in between leaves it named; a press that was not sent is
// forgotten at once.
TEST(InputHandlerHeldInput, EachPressIsNotedBeforeItsDownAndForgottenAfterItsUp) {
    HandlerOnFake h({"nokey"});
    auto owned = std::make_unique<FakeHeldInput>(h.fake);
    FakeHeldInput* record = owned.get();
    h.handler->take_over_held_input(std::move(owned));

    h.handler->perform_action("Shift", 0.0);
    h.handler->perform_action("mouse_left", 0.0);
    h.handler->perform_action("nokey", 0.0);

    expect_notes(*record, {
                              {true, "shift", false, 0},
                              {false, "shift", false, 2},
                              {true, "left", true, 2},
                              {false, "left", true, 4},
                              {true, "nokey", false, 4},
                              {false, "nokey", false, 5},
                          });
}

// A chord goes down modifiers first in the order written and up in reverse, each key noted
// before its own down and forgotten after its own up; a key that fails to go down lets go of
// those before it. A wheel notch leaves nothing down and is never noted.
TEST(InputHandlerHeldInput, EveryKeyOfAChordIsNotedBeforeItsDown) {
    HandlerOnFake h({"f5"});
    auto owned = std::make_unique<FakeHeldInput>(h.fake);
    FakeHeldInput* record = owned.get();
    h.handler->take_over_held_input(std::move(owned));

    testing::internal::CaptureStdout();
    EXPECT_TRUE(h.handler->perform_action("ctrl+shift+a", 0.0));
    EXPECT_FALSE(h.handler->perform_action("ctrl+f5", 0.0));
    EXPECT_TRUE(h.handler->perform_action("wheel_down", 0.0));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[InputHandler] Unknown key: f5\n");

    const std::vector<std::pair<Kind, std::string>> sent = {
        {Kind::KEY_DOWN, "ctrl"},     {Kind::KEY_DOWN, "shift"},
        {Kind::KEY_DOWN, "a"},        {Kind::KEY_UP, "a"},
        {Kind::KEY_UP, "shift"},      {Kind::KEY_UP, "ctrl"},
        {Kind::KEY_DOWN, "ctrl"},     {Kind::KEY_DOWN, "f5"},
        {Kind::KEY_UP, "ctrl"},       {Kind::KEY_DOWN, "wheel_down"},
        {Kind::KEY_UP, "wheel_down"},
    };
    auto calls = h.fake->calls();
    ASSERT_EQ(calls.size(), sent.size());
    for (std::size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(std::pair(calls[i].kind, calls[i].name), sent[i]) << i;
    }

    expect_notes(*record, {
                              {true, "ctrl", false, 0},
                              {true, "shift", false, 1},
                              {true, "a", false, 2},
                              {false, "a", false, 4},
                              {false, "shift", false, 5},
                              {false, "ctrl", false, 6},
                              {true, "ctrl", false, 6},
                              {true, "f5", false, 7},
                              {false, "f5", false, 8},
                              {false, "ctrl", false, 9},
                          });
}

// Taking over releases what the record says an ended run left held, names it in one line, and
// says nothing when nothing was left.
TEST(InputHandlerHeldInput, TakingOverReleasesWhatAnEndedRunLeftHeldAndNamesIt) {
    struct Case {
        FakeHeldInput::Held left;
        std::vector<std::pair<Kind, std::string>> released;
        std::string output;
    };
    const Case cases[] = {
        {{{"shift", false}, {"left", true}},
         {{Kind::KEY_UP, "shift"}, {Kind::BUTTON_UP, "left"}},
         "[InputHandler] Released what an ended run held: shift, mouse_left\n"},
        {{}, {}, ""},
    };
    for (const Case& c : cases) {
        HandlerOnFake h;
        dravolin::test_support::CapturedOutput output;
        h.handler->take_over_held_input(std::make_unique<FakeHeldInput>(h.fake, c.left));
        EXPECT_EQ(output.take(), c.output);
        auto calls = h.fake->calls();
        ASSERT_EQ(calls.size(), c.released.size());
        for (std::size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].kind, c.released[i].first);
            EXPECT_EQ(calls[i].name, c.released[i].second);
        }
    }
}

// Closing for the exit from another thread waits for the press in progress to end with its up
// event; no press starts after, not even a key_down of a script.
TEST(InputHandlerClose, ClosingWaitsForThePressInProgressAndSendsNoDownAfter) {
    HandlerOnFake h;
    std::thread engine([&] { EXPECT_TRUE(h.handler->perform_action("a", 0.3)); });
    while (h.fake->calls().empty()) std::this_thread::yield();
    h.handler->close_for_exit();
    expect_press(h.fake->calls(), false, "a");

    EXPECT_FALSE(h.handler->perform_action("b", 0.01));
    h.handler->key_down("c");
    h.handler->key_up("c");  // a release still goes out
    engine.join();
    const auto calls = h.fake->calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].kind, Kind::KEY_UP);
    EXPECT_EQ(calls[2].name, "c");
}

// The exit does not wait out a hold of seconds: the key goes up at once.
TEST(InputHandlerClose, ClosingEndsALongHoldEarly) {
    HandlerOnFake h;
    std::thread engine([&] { EXPECT_TRUE(h.handler->perform_action("a", 3.0)); });
    while (h.fake->calls().empty()) std::this_thread::yield();
    const auto before = std::chrono::steady_clock::now();
    h.handler->close_for_exit();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(2000));
    expect_press(h.fake->calls(), false, "a");
    engine.join();
}

// A key held for a run is named in the record before its down and forgotten after its up, on
// both ways up: let_up, and close_for_exit, which also refuses any later down.
TEST(InputHandlerHeldInput, AKeyHeldForARunIsRecordedAndLetUpOnEveryWay) {
    const std::vector<std::pair<std::string, std::function<void(InputHandler&)>>> ways = {
        {"let_up", [](InputHandler& h) { h.let_up(dravolin::Key::parse_action("w")); }},
        {"close_for_exit", [](InputHandler& h) { h.close_for_exit(); }},
    };
    for (const auto& [name, up] : ways) {
        SCOPED_TRACE(name);
        HandlerOnFake h;
        auto record = std::make_unique<FakeHeldInput>(h.fake);
        FakeHeldInput* notes = record.get();
        h.handler->take_over_held_input(std::move(record));
        const dravolin::Key w = dravolin::Key::parse_action("w");
        EXPECT_TRUE(h.handler->hold_down(w));
        EXPECT_TRUE(h.handler->hold_down(w));  // already down: nothing more is sent
        up(*h.handler);
        h.handler->let_up(w);  // already up: nothing more is sent
        expect_press(h.fake->calls(), false, "w");
        auto noted = notes->notes();
        ASSERT_EQ(noted.size(), 2u);
        EXPECT_TRUE(noted[0].down);
        EXPECT_EQ(noted[0].injected_before, 0u) << "noted after its down";
        EXPECT_FALSE(noted[1].down);
        EXPECT_EQ(noted[1].injected_before, 2u) << "forgotten before its up";
    }
}

// What the handler says of its input in flight, by kind: a key or button is in flight from
// before its down to its up, and stays recent for the settle after its down went out; a down the
// backend did not know sends nothing and leaves nothing recent.
TEST(InputHandlerActivity, InFlightFromItsDownToItsUpAndRecentForTheSettleAfter) {
    using Activity = dravolin::InjectionActivity;
    using std::chrono::milliseconds;
    const auto settle = std::chrono::duration_cast<dravolin::Clock::duration>(milliseconds(200));
    HandlerOnFake h({"nokey"});
    const Activity& activity = h.handler->activity();
    auto recent = [&](Activity::Kind kind, milliseconds later = milliseconds(0)) {
        return activity.is_recent(kind, settle, dravolin::Clock::now() + later);
    };
    EXPECT_FALSE(recent(Activity::Kind::keys));
    EXPECT_FALSE(recent(Activity::Kind::buttons));

    EXPECT_FALSE(h.handler->perform_action("nokey", 0.01));
    EXPECT_FALSE(recent(Activity::Kind::keys));

    std::thread engine([&] { EXPECT_TRUE(h.handler->perform_action("a", 0.05)); });
    while (h.fake->calls().size() < 2) std::this_thread::yield();
    EXPECT_TRUE(recent(Activity::Kind::keys, milliseconds(1000)));  // down: whatever the time
    EXPECT_FALSE(recent(Activity::Kind::buttons));
    engine.join();
    EXPECT_TRUE(recent(Activity::Kind::keys));
    EXPECT_FALSE(recent(Activity::Kind::keys, milliseconds(1000)));

    EXPECT_TRUE(h.handler->perform_action("left_click", 0.01));
    EXPECT_TRUE(recent(Activity::Kind::buttons));
    EXPECT_FALSE(recent(Activity::Kind::buttons, milliseconds(1000)));

    // A key held for a run is in flight until it is let up.
    const dravolin::Key w = dravolin::Key::parse_action("w");
    EXPECT_TRUE(h.handler->hold_down(w));
    EXPECT_TRUE(recent(Activity::Kind::keys, milliseconds(1000)));
    h.handler->let_up(w);
    EXPECT_FALSE(recent(Activity::Kind::keys, milliseconds(1000)));
}
