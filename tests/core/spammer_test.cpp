/*
 * Runs the engine, input handler and focus manager against a recording injection backend and a
 * desktop the test scripts. The engine is judged by three records: the calls sent, the states
 * announced and the console output. A test configures the engine, starts it, polls until a number
 * of calls or announcements is reached, changes the desktop or the settings, then stops it and
 * reads the records. The worker presses from its own thread, so the lists Engine fills from its
 * listener sit behind a mutex, and the assertions on the worker's progress follow a wait rather
 * than a start.
 */
#include "core/engine/spammer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/platform/fake/fake_injection.hpp"
#include "core/platform/fake/fake_windowing.hpp"
#include "test_support.hpp"

using dravolin::Clock;
using dravolin::FakeInjection;
using dravolin::FakeWindowing;
using dravolin::Humanizer;
using dravolin::HumanizerConfig;
using dravolin::InputHandler;
using dravolin::Spammer;
using dravolin::SpammerState;
using dravolin::WindowFocusManager;
using dravolin::test_support::CapturedOutput;
using dravolin::test_support::wait_until;
using Calls = std::vector<FakeInjection::Call>;
using States = std::vector<SpammerState>;
using Strings = std::vector<std::string>;

namespace {

// Hands the object on to its owner as Base and leaves a typed raw pointer in `raw`, so a test can
// go on driving the fake after the ownership has moved. The pointer is good for as long as the new
// owner keeps the object. Base can't be deduced from the arguments, so callers name both types.
template <typename T, typename Base>
std::unique_ptr<Base> keep(T*& raw, std::unique_ptr<T> owned) {
    raw = owned.get();
    return owned;
}

// Equal bounds leave the draw of a hold no room. Tests choose the value by what they need: a few
// milliseconds for quick passes, 0.3 s or 3 s for a hold that is still going on when the run is
// ended.
HumanizerConfig fixed_hold(double seconds) {
    HumanizerConfig config;
    config.min_press_duration = seconds;
    config.max_press_duration = seconds;
    return config;
}

// The real engine and humanizer against a recording injection backend and a desktop the test
// sets; every announcement is recorded in order.
class Engine {
  public:
    // The desktop can be replaced, for example by one that throws. The listener is registered in
    // the body, before a test can call start, so the first RUNNING is already recorded.
    explicit Engine(std::optional<HumanizerConfig> config = std::nullopt,
                    std::unique_ptr<FakeWindowing> desktop = std::make_unique<FakeWindowing>())
        : humanizer(config),
          input(&humanizer, keep<FakeInjection, dravolin::InjectionBackend>(
                                injection, std::make_unique<FakeInjection>())),
          focus(keep<FakeWindowing, dravolin::WindowingBackend>(windowing, std::move(desktop))),
          spammer(&humanizer, &input, &focus) {
        spammer.on_state_change([this](SpammerState state) {
            std::lock_guard lock(_mutex);
            _states.push_back(state);
            // The number of calls is noted at the moment of the announcement. Comparing it with
            // the number later on shows whether something was still sent after, say, a PAUSED.
            _calls_at_announcement.push_back(injection->calls().size());
        });
    }

    // Returns a copy taken under the lock, so a test can compare it at leisure while the worker
    // goes on announcing.
    States states() const {
        std::lock_guard lock(_mutex);
        return _states;
    }
    // An index that has not been announced yet throws std::out_of_range, so wait_for_states has to
    // succeed for index + 1 first.
    std::size_t calls_at_announcement(std::size_t index) const {
        std::lock_guard lock(_mutex);
        return _calls_at_announcement.at(index);
    }
    // The count runs over the engine's whole life, the RUNNING of the start included: waiting for
    // 2 after a start means waiting for one announcement more.
    bool wait_for_states(std::size_t count) {
        return wait_until([&] { return states().size() >= count; });
    }
    // Counts downs since the engine was built, over several runs too. Releases are not looked at,
    // so the last press may still be held when this returns.
    bool wait_for_downs(const std::string& name, std::size_t count) {
        return wait_until([&] { return downs(injection->calls(), name) >= count; });
    }
    // Counts downs and ups alike: one whole press is 2 calls, and a pass over eight keys is 16.
    bool wait_until_calls(std::size_t count) {
        return wait_until([&] { return injection->calls().size() >= count; });
    }
    static std::size_t downs(const Calls& calls, const std::string& name) {
        return static_cast<std::size_t>(std::count_if(calls.begin(), calls.end(), [&](auto& call) {
            return call.is_down() && call.name == name;
        }));
    }

    Humanizer humanizer;
    // These two pointers must stay declared before input and focus. Members are initialised in the
    // order of declaration, and keep() fills the pointers while input and focus are built;
    // declared after them, the nullptr initialisers would run later and wipe the addresses out.
    FakeInjection* injection = nullptr;
    FakeWindowing* windowing = nullptr;
    InputHandler input;
    WindowFocusManager focus;
    Spammer spammer;

  private:
    mutable std::mutex _mutex;
    States _states;
    std::vector<std::size_t> _calls_at_announcement;
};

// Every press is released before the next one begins: down and up of the same name alternate,
// so no key or button is left down and no two workers ever overlap.
void expect_presses_released_in_turn(const Calls& calls) {
    // A fatal assertion leaves only this helper, not the test that called it. Leaving here on an
    // odd count also keeps calls[i + 1] below within the list.
    ASSERT_EQ(calls.size() % 2, 0u) << "a press was left down";
    // Steps by whole presses: 0 and 1 are the first down and up, 2 and 3 the second. A held key
    // stays down while others are pressed and would break the pairs, so the tests that hold keys
    // look at the last event of a name instead.
    for (std::size_t i = 0; i < calls.size(); i += 2) {
        EXPECT_TRUE(calls[i].is_down()) << "call " << i;
        EXPECT_FALSE(calls[i + 1].is_down()) << "call " << i + 1;
        EXPECT_EQ(calls[i].name, calls[i + 1].name) << "call " << i;
    }
}

// The search goes on one character after the last hit, so overlapping hits count too: "aa" is
// found twice in "aaa", at 0 and at 1.
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

}  // namespace

// Covers the whole table of three states and five operations. Each row gets a fresh engine, is
// brought to its first state by start and pause, and then sees one operation, so no row depends on
// what another left behind.
TEST(SpammerStates, EachOperationFromEachState) {
    enum class Op { START, STOP, PAUSE, RESUME, TOGGLE };
    const std::map<Op, std::function<void(Spammer&)>> ops = {
        {Op::START, [](Spammer& s) { s.start(); }},   {Op::STOP, [](Spammer& s) { s.stop(); }},
        {Op::PAUSE, [](Spammer& s) { s.pause(); }},   {Op::RESUME, [](Spammer& s) { s.resume(); }},
        {Op::TOGGLE, [](Spammer& s) { s.toggle(); }},
    };
    using S = SpammerState;
    struct Case {
        S from;
        Op op;
        S to;
        States announced;
    };
    // An announcement is expected exactly where the state changes. Two rows are easy to get wrong:
    // resume does not start a stopped engine, and toggle ends a paused run instead of resuming it.
    const Case cases[] = {
        {S::STOPPED, Op::START, S::RUNNING, {S::RUNNING}},
        {S::STOPPED, Op::STOP, S::STOPPED, {}},
        {S::STOPPED, Op::PAUSE, S::STOPPED, {}},
        {S::STOPPED, Op::RESUME, S::STOPPED, {}},
        {S::STOPPED, Op::TOGGLE, S::RUNNING, {S::RUNNING}},
        {S::RUNNING, Op::START, S::RUNNING, {}},
        {S::RUNNING, Op::STOP, S::STOPPED, {S::STOPPED}},
        {S::RUNNING, Op::PAUSE, S::PAUSED, {S::PAUSED}},
        {S::RUNNING, Op::RESUME, S::RUNNING, {}},
        {S::RUNNING, Op::TOGGLE, S::STOPPED, {S::STOPPED}},
        {S::PAUSED, Op::START, S::RUNNING, {S::RUNNING}},
        {S::PAUSED, Op::STOP, S::STOPPED, {S::STOPPED}},
        {S::PAUSED, Op::PAUSE, S::PAUSED, {}},
        {S::PAUSED, Op::RESUME, S::RUNNING, {S::RUNNING}},
        {S::PAUSED, Op::TOGGLE, S::STOPPED, {S::STOPPED}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("from " + std::string(dravolin::state_name(c.from)) + ", operation " +
                     std::to_string(static_cast<int>(c.op)));
        Engine engine;
        // With no targets and the flag off, the worker has no missing target to pause for, which
        // leaves the announcements to the operations made here.
        engine.spammer.set_window_settings("", false);
        engine.spammer.set_keys(dravolin::parse_listed_keys({"a"}));
        if (c.from != S::STOPPED) engine.spammer.start();
        if (c.from == S::PAUSED) engine.spammer.pause();
        // Cuts off what the set-up announced. For a row that begins PAUSED the list already holds
        // RUNNING and PAUSED, so `before` is 2 and the comparison starts behind them.
        std::size_t before = engine.states().size();
        ops.at(c.op)(engine.spammer);
        EXPECT_EQ(engine.spammer.state(), c.to);
        States states = engine.states();
        EXPECT_EQ(States(states.begin() + static_cast<long>(before), states.end()), c.announced);
        EXPECT_EQ(engine.spammer.is_running(), c.to == S::RUNNING);
        EXPECT_EQ(engine.spammer.is_paused(), c.to == S::PAUSED);
        engine.spammer.stop();
        expect_presses_released_in_turn(engine.injection->calls());
    }
}

// The pause and the resume here come from the worker's own look at the desktop; the test calls
// neither pause() nor resume().
TEST(SpammerGate, FocusLossPausesOnceAndFocusReturnResumesOnce) {
    Engine engine;
    engine.windowing->set_foreground_title("Game");
    engine.spammer.set_window_settings("game", true);
    engine.spammer.set_keys(dravolin::parse_listed_keys({"a"}));
    engine.spammer.start();
    ASSERT_TRUE(engine.wait_for_downs("a", 2));

    engine.windowing->set_foreground_title("Desktop");
    ASSERT_TRUE(engine.wait_for_states(2));
    dravolin::precise_sleep(0.5);  // several 0.1 s polls
    EXPECT_EQ(engine.states(), (States{SpammerState::RUNNING, SpammerState::PAUSED}));
    // Index 1 is the PAUSED. Equal counts mean that the press in progress had been finished before
    // the pause was told, and that the polls since then sent nothing.
    EXPECT_EQ(engine.injection->calls().size(), engine.calls_at_announcement(1))
        << "a press after the pause was announced";

    // The target "game" is matched as a part of the title and without regard to case, so this
    // title lets the run go on just as "Game" did.
    engine.windowing->set_foreground_title("My GAME window");
    ASSERT_TRUE(engine.wait_for_states(3));
    // Counted only after the resume was announced, so the two further downs can't be presses from
    // before the pause.
    std::size_t at_resume = Engine::downs(engine.injection->calls(), "a");
    EXPECT_TRUE(engine.wait_for_downs("a", at_resume + 2));
    engine.spammer.stop();
    EXPECT_EQ(engine.states(), (States{SpammerState::RUNNING, SpammerState::PAUSED,
                                       SpammerState::RUNNING, SpammerState::STOPPED}));
}

TEST(SpammerGate, OffOrWithoutTargetsEveryPassGoesAhead) {
    struct Case {
        const char* targets;
        bool gate;
        bool looks_at_foreground;
    };
    // The flag off, an empty text, and a text of nothing but blanks and a comma must act alike:
    // the run presses on with "Desktop" in front, and no pause is announced. The last row guards
    // against blank entries being taken for targets.
    const Case cases[] = {{"Game", false, false}, {"", true, false}, {" , ", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("targets '") + c.targets + "', gate " + (c.gate ? "on" : "off"));
        Engine engine;
        engine.windowing->set_foreground_title("Desktop");
        engine.spammer.set_window_settings(c.targets, c.gate);
        engine.spammer.set_keys(dravolin::parse_listed_keys({"a"}));
        engine.spammer.start();
        EXPECT_TRUE(engine.wait_for_downs("a", 3));
        engine.spammer.stop();
        EXPECT_EQ(engine.states(), (States{SpammerState::RUNNING, SpammerState::STOPPED}));
        // Each row expects no query at all: with nothing to compare a title with, a pass does not
        // ask for the foreground.
        EXPECT_EQ(engine.windowing->foreground_queries() > 0, c.looks_at_foreground);
    }
}

// The program's own window in front takes no input, whatever the targets and the flag say: the
// keys sent would press its buttons. Within a pass the next action already sees it.
TEST(SpammerGate, OwnWindowInFrontPausesWhateverTheTargetsSay) {
    struct Case {
        const char* targets;
        bool gate;
    };
    // Without the rule about the own window each row would let the run go on: the first has no
    // targets, the second has the flag off, and the third names a target that is part of the title
    // set below.
    const Case cases[] = {{"", true}, {"Game", false}, {"spammer", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("targets '") + c.targets + "', gate " + (c.gate ? "on" : "off"));
        Engine engine(fixed_hold(0.005));
        engine.windowing->set_foreground_title("DRAVOLIN SPAMMER");
        engine.windowing->set_foreground_own(false);
        engine.spammer.set_window_settings(c.targets, c.gate);
        // Eight keys make a pass long enough for the switch, made right after the first down, to
        // fall inside it. That tests the look before each action and not just the one between
        // passes.
        engine.spammer.set_keys(
            dravolin::parse_listed_keys({"a", "b", "c", "d", "e", "f", "g", "h"}));
        engine.spammer.start();
        ASSERT_TRUE(engine.wait_for_downs("a", 1));

        engine.windowing->set_foreground_own(true);
        std::size_t at_switch = engine.injection->calls().size();
        ASSERT_TRUE(engine.wait_for_states(2));
        dravolin::precise_sleep(0.3);
        std::size_t after = engine.injection->calls().size();
        // Two calls are allowed because an action that had already passed its check may still send
        // its down and its up. Switching at 4 calls may therefore end at 6, but a seventh call
        // would belong to the next action.
        EXPECT_LE(after, at_switch + 2) << "more than the press in progress was sent";
        EXPECT_EQ(engine.states(), (States{SpammerState::RUNNING, SpammerState::PAUSED}));
        EXPECT_EQ(engine.spammer.pause_reason(), dravolin::PauseReason::OWN_WINDOW_IN_FRONT);

        // With nullopt the desktop can't tell whose window is in front. That counts as not being
        // the own one, so the run resumes instead of staying paused for good.
        engine.windowing->set_foreground_own(std::nullopt);  // unknown: as before
        ASSERT_TRUE(engine.wait_for_states(3));
        // `after` was read while paused, with the last key released, so four more calls are two
        // whole new presses.
        EXPECT_TRUE(engine.wait_until_calls(after + 4));
        engine.spammer.stop();
        EXPECT_EQ(engine.states().back(), SpammerState::STOPPED);
        expect_presses_released_in_turn(engine.injection->calls());
    }
}

// The player switches to a chat window in the middle of a pass: the next press already waits,
// PAUSED, and the pass goes on where it was once the game is back, each key once.
TEST(SpammerGate, ASwitchAwayInAPassHoldsTheNextPressAndThePassGoesOnLater) {
    Engine engine(fixed_hold(0.005));
    engine.windowing->set_foreground_title("GameWin");
    // The list is split at commas, blanks around an entry are dropped, and one matching entry is
    // enough: "GameWin" passes by the second one.
    engine.spammer.set_window_settings("notepad, gamewin", true);
    const Strings keys{"a", "b", "c", "d", "e", "f", "g", "h"};
    engine.spammer.set_keys(dravolin::parse_listed_keys(keys));
    engine.spammer.start();
    ASSERT_TRUE(engine.wait_until_calls(2));

    engine.windowing->set_foreground_title("ChatWin");
    std::size_t at_switch = engine.injection->calls().size();
    ASSERT_TRUE(engine.wait_for_states(2));
    dravolin::precise_sleep(0.3);
    std::size_t after = engine.injection->calls().size();
    EXPECT_LE(after, at_switch + 2) << "more than the press in progress went to the chat";
    // A whole pass is 8 * 2 = 16 calls. Fewer than that shows that the pause came inside the pass;
    // without this check the test could succeed on a pause between two passes and prove nothing.
    EXPECT_LT(after, keys.size() * 2) << "the pass was not cut";
    EXPECT_EQ(engine.spammer.pause_reason(), dravolin::PauseReason::NO_TARGET_IN_FRONT);

    engine.windowing->set_foreground_title("GameWin");
    ASSERT_TRUE(engine.wait_until_calls(keys.size() * 2));
    engine.spammer.stop();
    EXPECT_EQ(engine.states(), (States{SpammerState::RUNNING, SpammerState::PAUSED,
                                       SpammerState::RUNNING, SpammerState::STOPPED}));
    Calls calls = engine.injection->calls();
    Strings first_pass;
    // Even indices are the downs, so the first 16 calls give eight names. The order within a pass
    // is not fixed, hence the sort. A pass begun afresh after the pause would repeat a key already
    // pressed and miss another one, and the comparison would fail.
    for (std::size_t i = 0; i < keys.size() * 2; i += 2) first_pass.push_back(calls[i].name);
    std::sort(first_pass.begin(), first_pass.end());
    EXPECT_EQ(first_pass, keys) << "the cut pass did not go on where it was";
    expect_presses_released_in_turn(calls);
}

// A click lands under the pointer, not in the window in front: with the pointer resting on
// this program's window the clicks of the run (side buttons included) are skipped and the keys
// go on; one line and one announcement when that begins and when it ends.
TEST(SpammerClicks, ThePointerOnThisProgramsWindowHoldsBackItsClicksOnly) {
    Engine engine(fixed_hold(0.002));
    engine.windowing->set_foreground_title("GameWin");
    engine.windowing->set_pointer_own(true);
    // The values are given by position, so moving or inserting a field in the configuration
    // changes what they mean here. Clicks come in both ways: as listed mouse buttons and as quick
    // actions.
    engine.spammer.set_config({dravolin::parse_listed_keys({"a", "mouse_4", "Mouse_Middle"}),
                               false,
                               true,
                               true,
                               "",
                               true,
                               {},
                               std::nullopt});
    CapturedOutput output;
    engine.spammer.start();
    // "a" is pressed once per pass, so four downs mean that at least three passes were completed
    // in which the clicks had their turn as well.
    ASSERT_TRUE(engine.wait_for_downs("a", 4));
    EXPECT_TRUE(engine.spammer.clicks_held_back());
    for (const auto& call : engine.injection->calls()) {
        EXPECT_EQ(call.name, "a") << "a click while the pointer rested on this window";
    }
    // Holding clicks back is not a state of its own. RUNNING is announced a second time so that a
    // listener reads clicks_held_back() again, and once more when the clicks resume; a listener
    // must expect the same state twice in a row.
    EXPECT_EQ(engine.states(), (States{SpammerState::RUNNING, SpammerState::RUNNING}));

    engine.windowing->set_pointer_own(false);
    EXPECT_TRUE(engine.wait_for_downs("left", 1));
    EXPECT_TRUE(engine.wait_for_downs("mouse_4", 1));
    EXPECT_FALSE(engine.spammer.clicks_held_back());
    engine.spammer.stop();
    EXPECT_EQ(engine.states(), (States{SpammerState::RUNNING, SpammerState::RUNNING,
                                       SpammerState::RUNNING, SpammerState::STOPPED}));
    // The lines are counted after several passes with the clicks held back, so one occurrence of
    // each shows that the message follows the change and not every skipped click.
    std::string lines = output.take();
    EXPECT_EQ(occurrences(lines,
                          "[Spammer] Clicks held back: the pointer rests on this "
                          "program's window\n"),
              1u);
    EXPECT_EQ(occurrences(lines,
                          "[Spammer] Clicks resumed: the pointer has left this program's "
                          "window\n"),
              1u);
    expect_presses_released_in_turn(engine.injection->calls());
}

// The status names why the run is paused: a new reason while paused is announced again.
TEST(SpammerGate, AChangeOfReasonWhilePausedIsAnnouncedAgain) {
    using dravolin::PauseReason;
    Engine engine;
    engine.windowing->set_foreground_title("Desktop");
    // Both reasons apply from the start: the window is the program's own and its title does not
    // match "game". The own window is the one reported; the missing target comes to light once
    // that flag is cleared.
    engine.windowing->set_foreground_own(true);
    engine.spammer.set_window_settings("game", true);
    engine.spammer.set_keys(dravolin::parse_listed_keys({"a"}));
    engine.spammer.start();
    ASSERT_TRUE(engine.wait_for_states(2));
    EXPECT_EQ(engine.spammer.pause_reason(), PauseReason::OWN_WINDOW_IN_FRONT);

    engine.windowing->set_foreground_own(false);
    ASSERT_TRUE(engine.wait_for_states(3));
    EXPECT_EQ(engine.spammer.pause_reason(), PauseReason::NO_TARGET_IN_FRONT);
    // Leaves time for a repeated announcement to show up. The unchanged second reason must add no
    // further PAUSED to the list compared below.
    dravolin::precise_sleep(0.3);
    engine.spammer.stop();
    EXPECT_EQ(engine.states(), (States{SpammerState::RUNNING, SpammerState::PAUSED,
                                       SpammerState::PAUSED, SpammerState::STOPPED}));
    EXPECT_TRUE(engine.injection->calls().empty());
}

// A window of a process that runs as administrator drops this program's input: the run
// pauses instead of pressing into the void, and says so once per change.
TEST(SpammerGate, AnElevatedWindowInFrontPausesWithOneLinePerChange) {
    using dravolin::PauseReason;
    Engine engine;
    engine.windowing->set_foreground_title("Game");
    // No target is named although the flag is on, so an elevated window has to pause the run by
    // itself, without a title failing to match.
    engine.spammer.set_window_settings("", true);
    engine.spammer.set_keys(dravolin::parse_listed_keys({"a"}));
    CapturedOutput output;
    engine.windowing->set_foreground_elevated(true);
    engine.spammer.start();
    ASSERT_TRUE(engine.wait_for_states(2));
    EXPECT_EQ(engine.spammer.pause_reason(), PauseReason::ELEVATED_IN_FRONT);
    dravolin::precise_sleep(0.4);  // several polls
    EXPECT_TRUE(engine.injection->calls().empty());

    engine.windowing->set_foreground_elevated(false);
    ASSERT_TRUE(engine.wait_for_downs("a", 1));
    engine.windowing->set_foreground_elevated(true);
    // Four announcements are RUNNING, PAUSED, RUNNING and PAUSED, so this waits for the second
    // pause and not for the first one.
    ASSERT_TRUE(engine.wait_for_states(4));
    engine.spammer.stop();
    const std::string line =
        "[Spammer] The window in front runs as administrator; the system drops input sent to "
        "it. Run this program as administrator to reach it.\n";
    // The window became elevated twice, hence two lines, although the worker looked at it many
    // more times during the sleep above.
    EXPECT_EQ(occurrences(output.take(), line), 2u);
    EXPECT_EQ(engine.states(),
              (States{SpammerState::RUNNING, SpammerState::PAUSED, SpammerState::RUNNING,
                      SpammerState::PAUSED, SpammerState::STOPPED}));
    expect_presses_released_in_turn(engine.injection->calls());
}

// An empty list does not end the run. The worker stays RUNNING, draws no delays, and finds the new
// key by itself, without another start.
TEST(SpammerActions, EmptyListWaitsAndPicksUpAKeyAddedLater) {
    Engine engine;
    engine.spammer.set_window_settings("", false);
    engine.spammer.start();
    dravolin::precise_sleep(0.3);
    EXPECT_TRUE(engine.injection->calls().empty());
    EXPECT_EQ(engine.spammer.state(), SpammerState::RUNNING);
    EXPECT_EQ(engine.spammer.get_stats()["humanizer_stats"]["action_count"], 0);  // no draws

    engine.spammer.set_keys(dravolin::parse_listed_keys({"a"}));
    EXPECT_TRUE(engine.wait_for_downs("a", 1));
    engine.spammer.stop();
}

TEST(SpammerActions, NewKeysReachTheWorkerAtItsNextPass) {
    Engine engine;
    engine.spammer.set_window_settings("", false);
    engine.spammer.set_keys(dravolin::parse_listed_keys({"a"}));
    engine.spammer.start();
    ASSERT_TRUE(engine.wait_for_downs("a", 2));
    engine.spammer.set_keys(dravolin::parse_listed_keys({"b"}));
    // The third "b" ensures that passes after the first one with the new list are in the record
    // too, where a stale "a" would show.
    ASSERT_TRUE(engine.wait_for_downs("b", 3));
    engine.spammer.stop();

    Calls calls = engine.injection->calls();
    auto first_b = std::find_if(calls.begin(), calls.end(), [](auto& c) { return c.name == "b"; });
    // A pass under way may still finish with "a", but after the first "b" no "a" may follow. The
    // wait above guarantees that a "b" was found, so the range checked is not empty.
    EXPECT_TRUE(std::none_of(first_b, calls.end(), [](auto& c) { return c.name == "a"; }));
}

// Asked of the parsed actions: a list of names the backend has no key for can press nothing,
// one pressable name or a quick action is enough.
TEST(SpammerActions, CanPressAnyActionAsksTheParsedActions) {
    Engine engine;
    engine.injection->set_unknown_names({"ctrl+foo", "zz"});
    EXPECT_FALSE(engine.spammer.can_press_any_action()) << "nothing listed";
    engine.spammer.set_keys(dravolin::parse_listed_keys({"ctrl+foo", "zz"}));
    EXPECT_FALSE(engine.spammer.can_press_any_action());
    engine.spammer.set_keys(dravolin::parse_listed_keys({"ctrl+foo", "q"}));
    EXPECT_TRUE(engine.spammer.can_press_any_action());
    engine.spammer.set_keys(dravolin::parse_listed_keys({"zz"}));
    engine.spammer.set_quick_actions(false, true, false);
    EXPECT_TRUE(engine.spammer.can_press_any_action());
}

TEST(SpammerActions, EveryEnabledActionOncePerPassDuplicatesIncluded) {
    Engine engine;
    engine.spammer.set_window_settings("", false);
    // "space" is listed as a key and also switched on as a quick action below. Both entries stay,
    // so each pass has five actions and presses space twice.
    engine.spammer.set_keys(dravolin::parse_listed_keys({"a", "space"}));
    engine.spammer.set_quick_actions(true, true, true);
    EXPECT_EQ(engine.spammer.get_stats()["enabled_actions"],
              (Strings{"a", "space", "space", "left_click", "right_click"}));

    std::mutex mutex;
    Strings performed;
    engine.spammer.on_action([&](const std::string& action) {
        std::lock_guard lock(mutex);
        performed.push_back(action);
    });
    engine.spammer.start();
    // Ten actions are two whole passes of five. What a third pass may have added before the stop
    // lies behind the two slices compared below.
    ASSERT_TRUE(wait_until([&] { return engine.spammer.action_count() >= 10; }));
    engine.spammer.stop();

    std::lock_guard lock(mutex);
    // Written in sorted order, because each slice is sorted before the comparison: the order
    // within a pass varies, its contents do not.
    Strings expected_pass = {"a", "left_click", "right_click", "space", "space"};
    for (std::size_t pass = 0; pass < 2; ++pass) {
        // Pass 0 covers entries 0 to 4 and pass 1 entries 5 to 9. An action missing from one pass
        // and made up for in the next would fail both comparisons.
        Strings actions(performed.begin() + static_cast<long>(pass * 5),
                        performed.begin() + static_cast<long>(pass * 5 + 5));
        std::sort(actions.begin(), actions.end());
        EXPECT_EQ(actions, expected_pass) << "pass " << pass;
    }
    Calls calls = engine.injection->calls();
    EXPECT_GE(Engine::downs(calls, "left"), 2u);  // buttons, not keys
    EXPECT_GE(Engine::downs(calls, "right"), 2u);
    expect_presses_released_in_turn(calls);
}

// Holds of 0.3 s make sure the end comes in the middle of one.
TEST(SpammerStop, EndingTheRunDuringAHoldReleasesTheKey) {
    const std::map<std::string, std::function<void(Spammer&)>> endings = {
        {"stop", [](Spammer& s) { s.stop(); }},
        {"release_all", [](Spammer& s) { EXPECT_TRUE(s.release_all()); }},
    };
    for (const auto& [name, end] : endings) {
        SCOPED_TRACE(name);
        Engine engine(fixed_hold(0.3));
        engine.spammer.set_window_settings("", false);
        engine.spammer.set_keys(dravolin::parse_listed_keys({"a"}));
        engine.spammer.start();
        // One call is the down, so the run is ended while the key is held and its release has not
        // been sent yet.
        ASSERT_TRUE(engine.injection->wait_for_calls(1, std::chrono::seconds(5)));
        end(engine.spammer);
        EXPECT_EQ(engine.spammer.state(), SpammerState::STOPPED);
        Calls calls = engine.injection->calls();
        // The list was copied as soon as the ending call returned, so the release has to be sent
        // before that return and not some time after it.
        expect_presses_released_in_turn(calls);
        dravolin::precise_sleep(0.2);
        EXPECT_EQ(engine.injection->calls().size(), calls.size()) << "input after the end";
    }
}

// A stop ends a hold of seconds early, with the key's release, inside its own wait: neither the
// Stop button nor an exit waits out a long hold.
TEST(SpammerStop, AStopCutsALongHoldShort) {
    Engine engine(fixed_hold(3.0));
    engine.spammer.set_window_settings("", false);
    engine.spammer.set_keys(dravolin::parse_listed_keys({"a"}));
    engine.spammer.start();
    ASSERT_TRUE(engine.injection->wait_for_calls(1, std::chrono::seconds(5)));
    const auto before = std::chrono::steady_clock::now();
    EXPECT_TRUE(engine.spammer.release_all());
    // The down was seen just before the clock was read, so nearly the whole 3 s of the hold were
    // left. Returning within 2.5 s means that the hold was cut short and not waited out.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(2500));
    EXPECT_EQ(engine.spammer.state(), SpammerState::STOPPED);
    expect_presses_released_in_turn(engine.injection->calls());
}

// A worker still inside its action after stop's 1.0 s wait (an action listener that takes 1.5 s)
// outlives it; the next run must not begin until it has finished, and the engine's end must not
// leave a thread behind.
TEST(SpammerStop, AWorkerThatOutlivedStopFinishesBeforeTheNextRun) {
    CapturedOutput captured;
    {
        Engine engine(fixed_hold(0.01));
        std::atomic<int> actions{0};
        engine.spammer.on_action([&actions](const std::string&) {
            // The counter is 0 only for the first action, so the first run alone is slowed down.
            // 1.5 s is longer than the wait inside stop, which therefore returns with this worker
            // still busy.
            if (actions++ == 0) dravolin::precise_sleep(1.5);
        });
        engine.spammer.set_window_settings("", false);
        engine.spammer.set_keys(dravolin::parse_listed_keys({"a"}));
        engine.spammer.start();
        ASSERT_TRUE(engine.injection->wait_for_calls(1, std::chrono::seconds(5)));
        engine.spammer.stop();
        EXPECT_EQ(engine.spammer.state(), SpammerState::STOPPED);
        engine.spammer.start();
        // The first run leaves a down and an up, so the third call is the first one of the second
        // run. Only the first two are compared as a pair, since the third may still be waiting for
        // its release.
        ASSERT_TRUE(engine.injection->wait_for_calls(3, std::chrono::seconds(10)));
        Calls calls = engine.injection->calls();
        expect_presses_released_in_turn(Calls(calls.begin(), calls.begin() + 2));
        // The engine ends here with the second run in a hold.
    }
    std::string output = captured.take();
    auto first_stop = output.find("[Spammer] Stopped. Total actions: 1");
    auto second_start = output.rfind("[Spammer] Started spamming");
    EXPECT_EQ(occurrences(output, "[Spammer] Started spamming"), 2u);
    ASSERT_NE(first_stop, std::string::npos);
    // The first run's closing line has to come before the second start line. find takes the first
    // closing line and rfind the last start line, which is the second of the two counted above.
    EXPECT_LT(first_stop, second_start);
}

TEST(SpammerGate, StartWhilePausedKeepsTheOneWorker) {
    CapturedOutput captured;
    Engine engine;
    engine.windowing->set_foreground_title("Desktop");
    engine.spammer.set_window_settings("Game", true);
    engine.spammer.set_keys(dravolin::parse_listed_keys({"a"}));
    engine.spammer.start();
    ASSERT_TRUE(engine.wait_for_states(2));
    // start() on a paused run lets it go on, as resume does. The window in front is still the
    // wrong one, so the worker pauses again and the list grows from two announcements to four. The
    // single start line counted below shows that no second run was begun.
    engine.spammer.start();
    ASSERT_TRUE(engine.wait_for_states(4));
    engine.spammer.stop();
    std::string output = captured.take();
    using S = SpammerState;
    EXPECT_EQ(engine.states(), (States{S::RUNNING, S::PAUSED, S::RUNNING, S::PAUSED, S::STOPPED}));
    EXPECT_EQ(occurrences(output, "[Spammer] Started spamming"), 1u);
    EXPECT_TRUE(engine.injection->calls().empty());
}

// A slow listener on the starting thread: the worker's PAUSED, made right after, must still be
// told after the RUNNING, or the display would end up showing RUNNING while paused.
TEST(SpammerGate, AnnouncementsKeepTheOrderOfTheChanges) {
    Engine engine;
    engine.windowing->set_foreground_title("Desktop");
    engine.spammer.set_window_settings("Game", true);
    std::mutex mutex;
    States told;
    engine.spammer.on_state_change([&](SpammerState state) {
        // The sleep comes before the lock is taken. Holding the mutex through it would also block
        // the test's own look at the list.
        if (state == SpammerState::RUNNING) dravolin::precise_sleep(0.3);
        std::lock_guard lock(mutex);
        told.push_back(state);
    });
    engine.spammer.start();
    ASSERT_TRUE(wait_until([&] {
        std::lock_guard lock(mutex);
        return told.size() >= 2;
    }));
    engine.spammer.stop();
    std::lock_guard lock(mutex);
    EXPECT_EQ(told, (States{SpammerState::RUNNING, SpammerState::PAUSED, SpammerState::STOPPED}));
}

// The listener stops the engine from inside its RUNNING call while the worker has a PAUSED to
// tell: nothing deadlocks, and the last word is the state the engine is in.
TEST(SpammerGate, AListenerMayStopTheEngineFromInside) {
    Engine engine;
    engine.windowing->set_foreground_title("Desktop");
    engine.spammer.set_window_settings("Game", true);
    std::mutex mutex;
    States told;
    engine.spammer.on_state_change([&](SpammerState state) {
        {
            // The lock must be gone before stop() is called below: stop may tell this same
            // listener STOPPED on the same thread, and a std::mutex can't be locked twice by one
            // thread.
            std::lock_guard lock(mutex);
            told.push_back(state);
        }
        if (state == SpammerState::RUNNING) {
            dravolin::precise_sleep(0.2);  // the worker finds no target meanwhile
            engine.spammer.stop();
        }
    });
    engine.spammer.start();
    // start() comes back to a stopped engine here, because the listener ran inside it and had
    // already called stop.
    EXPECT_EQ(engine.spammer.state(), SpammerState::STOPPED);
    EXPECT_TRUE(engine.spammer.release_all());  // the worker has told all it had to tell
    std::lock_guard lock(mutex);
    ASSERT_FALSE(told.empty());
    // Only the two ends are checked. Whether the worker's PAUSED is still told in between depends
    // on timing, and either way is fine.
    EXPECT_EQ(told.front(), SpammerState::RUNNING);
    EXPECT_EQ(told.back(), SpammerState::STOPPED);
}

TEST(SpammerFailures, ListenerFailuresAreContained) {
    CapturedOutput captured;
    Engine engine;
    engine.spammer.set_window_settings("", false);
    engine.spammer.set_keys(dravolin::parse_listed_keys({"a"}));
    engine.spammer.on_state_change(
        [](SpammerState) { throw std::runtime_error("listener broke"); });
    engine.spammer.on_action([](const std::string&) { throw std::runtime_error("ignored"); });
    engine.spammer.start();
    // The listener has thrown on the RUNNING of the start, and the run must go on regardless.
    EXPECT_EQ(engine.spammer.state(), SpammerState::RUNNING);
    EXPECT_TRUE(wait_until([&] { return engine.spammer.action_count() >= 3; }));
    engine.spammer.stop();
    EXPECT_EQ(engine.spammer.state(), SpammerState::STOPPED);
    std::string output = captured.take();
    // Two messages for two changes, RUNNING and STOPPED. The action listener threw at least three
    // times too, but its failures are not printed, which is why the whole output holds the word
    // "Error" just twice.
    EXPECT_EQ(occurrences(output, "[Spammer] Error in state change callback: listener broke\n"),
              2u);
    EXPECT_EQ(occurrences(output, "Error"), 2u) << output;
}

namespace {

// Breaks its promise never to throw, at its third foreground query.
class FailingWindowing : public FakeWindowing {
  public:
    std::string foreground_window_title() override {
        // Both overrides count in the same variable, so the failure comes at the third query
        // whichever of them is called. Only the value 3 throws; later queries are answered as
        // usual, which the second run in the test relies on.
        if (++_queries == 3) throw std::runtime_error("window query failed");
        return FakeWindowing::foreground_window_title();
    }
    dravolin::ForegroundReading foreground() override {
        if (++_queries == 3) throw std::runtime_error("window query failed");
        return FakeWindowing::foreground();
    }

  private:
    int _queries = 0;  // only the worker queries
};

}  // namespace

TEST(SpammerFailures, AFailureInsideTheRunEndsItCleanly) {
    CapturedOutput captured;
    Engine engine(std::nullopt, std::make_unique<FailingWindowing>());
    engine.windowing->set_foreground_title("Game");
    engine.spammer.set_window_settings("Game", true);
    engine.spammer.set_keys(dravolin::parse_listed_keys({"a", "left_click"}));
    engine.spammer.start();
    ASSERT_TRUE(engine.wait_for_states(2));
    // A failing run goes straight to STOPPED, without a PAUSED on the way, and is announced like
    // an ordinary stop, so a display doesn't go on showing RUNNING.
    EXPECT_EQ(engine.states(), (States{SpammerState::RUNNING, SpammerState::STOPPED}));
    EXPECT_EQ(engine.spammer.state(), SpammerState::STOPPED);
    expect_presses_released_in_turn(engine.injection->calls());

    engine.spammer.start();  // the engine is usable again
    // The count includes the downs of the failed run, as the record is not cleared between the two
    // runs.
    EXPECT_TRUE(engine.wait_for_downs("a", 3));
    engine.spammer.stop();
    std::string output = captured.take();
    EXPECT_EQ(occurrences(output, "[Spammer] Error: window query failed\n"), 1u);
}

// Only what reached the backend counts: a key it has no key for is neither counted nor told to
// the action listener, and takes no delay of its own.
TEST(SpammerActions, ActionsThatSendNothingAreNotCounted) {
    CapturedOutput captured;
    Engine engine;
    engine.injection->set_unknown_names({"bogus"});
    engine.spammer.set_window_settings("", false);
    engine.spammer.set_keys(dravolin::parse_listed_keys({"a", "bogus"}));
    std::mutex mutex;
    Strings performed;
    engine.spammer.on_action([&](const std::string& action) {
        std::lock_guard lock(mutex);
        performed.push_back(action);
    });
    engine.spammer.start();
    ASSERT_TRUE(engine.wait_for_downs("a", 4));
    engine.spammer.stop();
    // Counts the downs of "a" and not the calls, because the fake also records the attempts at a
    // name it refuses. The counter and the listener must both agree with this number.
    std::size_t sent = Engine::downs(engine.injection->calls(), "a");
    EXPECT_EQ(engine.spammer.action_count(), static_cast<long long>(sent));
    std::lock_guard lock(mutex);
    EXPECT_EQ(performed, Strings(sent, "a"));
}

// Nothing at all can be pressed: the worker waits between passes as with an empty list.
TEST(SpammerActions, AListOfUnknownKeysDoesNotSpin) {
    CapturedOutput captured;
    Engine engine;
    engine.injection->set_unknown_names({"bogus"});
    engine.spammer.set_window_settings("", false);
    engine.spammer.set_keys(dravolin::parse_listed_keys({"bogus"}));
    engine.spammer.start();
    dravolin::precise_sleep(0.35);
    engine.spammer.stop();
    EXPECT_EQ(engine.spammer.action_count(), 0);
    // The refused attempt is recorded, so at least one call shows that the worker did try the key.
    // More than ten within 0.35 s would mean that passes follow one another without a wait.
    EXPECT_GE(engine.injection->calls().size(), 1u);
    EXPECT_LE(engine.injection->calls().size(), 10u);
}

TEST(SpammerFailures, WithoutAnInjectionBackendStartSaysSoAndStaysStopped) {
    CapturedOutput captured;
    Humanizer humanizer;
    // Built by hand, since Engine supplies a backend to its input handler. The focus manager
    // likewise gets no windowing backend, and neither may break start or toggle.
    InputHandler input(&humanizer, dravolin::NoInjectionBackend{});
    WindowFocusManager focus(nullptr);
    Spammer spammer(&humanizer, &input, &focus);
    States told;
    spammer.on_state_change([&](SpammerState state) { told.push_back(state); });
    spammer.set_keys(dravolin::parse_listed_keys({"a"}));
    spammer.start();
    // From STOPPED a toggle is a start, so it must refuse in the same way. That is why the message
    // is expected twice.
    spammer.toggle();
    EXPECT_EQ(spammer.state(), SpammerState::STOPPED);
    EXPECT_TRUE(told.empty());
    std::string output = captured.take();
    EXPECT_EQ(occurrences(output, "[Spammer] Cannot start: no input injection is available"), 2u)
        << output;
    EXPECT_EQ(occurrences(output, "Started spamming"), 0u);
}

TEST(SpammerStats, BeforeAnyRun) {
    Engine engine;
    engine.spammer.set_keys(dravolin::parse_listed_keys({"q", "w"}));
    auto stats = engine.spammer.get_stats();
    Strings keys;
    for (const auto& item : stats.items()) keys.push_back(item.key());
    // The comparison covers the order of the entries as well as their names, so adding, renaming
    // or moving a statistic has to be matched here.
    EXPECT_EQ(keys, (Strings{"state", "action_count", "session_duration", "enabled_actions",
                             "humanizer_stats"}));
    EXPECT_EQ(stats["state"], "STOPPED");
    EXPECT_EQ(stats["action_count"], 0);
    EXPECT_EQ(stats["session_duration"], 0.0);
    EXPECT_EQ(stats["enabled_actions"], (Strings{"q", "w"}));
    EXPECT_EQ(stats["humanizer_stats"]["action_count"], 0);
}

// ---- pace, intervals, run limit, held keys ---------------------------------------------------

namespace {

using dravolin::ListedKey;
using dravolin::RunTiming;
using dravolin::SpammerConfig;
using dravolin::StopAfter;

// A key that is due at once in its first run and then not again until `seconds` have passed since
// its last press.
ListedKey every(const std::string& text, double seconds) {
    ListedKey key = ListedKey::parse(text);
    key.interval = seconds;
    return key;
}

// A key that stays down for as long as the run may send input, instead of being pressed once per
// pass.
ListedKey held(const std::string& text) {
    ListedKey key = ListedKey::parse(text);
    key.held = true;
    return key;
}

// Only the pause for a missing target is switched off. The program's own window in front would
// still pause a run with this configuration.
SpammerConfig ungated(std::vector<ListedKey> keys, RunTiming timing = {}) {
    SpammerConfig config;
    config.keys = std::move(keys);
    config.pause_on_unfocus = false;
    config.timing = timing;
    return config;
}

// Measures from each down of `name` to the call right after it, provided that is a release: a down
// at 1.000 s and an up at 1.060 s give 0.060. The name of the release is not compared, so this
// suits records without held keys. A last press not yet released is left out.
std::vector<double> hold_seconds(const Calls& calls, const std::string& name) {
    std::vector<double> holds;
    // Written as i + 1 < size because size() - 1 would wrap around to a huge number on an empty
    // list.
    for (std::size_t i = 0; i + 1 < calls.size(); ++i) {
        if (calls[i].is_down() && calls[i].name == name && !calls[i + 1].is_down()) {
            holds.push_back(
                std::chrono::duration<double>(calls[i + 1].when - calls[i].when).count());
        }
    }
    return holds;
}

std::vector<Clock::time_point> down_times(const Calls& calls, const std::string& name) {
    std::vector<Clock::time_point> times;
    for (const auto& call : calls) {
        if (call.is_down() && call.name == name) times.push_back(call.when);
    }
    return times;
}

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Whether the last event sent for `name` was its down.
bool is_down(const Calls& calls, const std::string& name) {
    for (auto call = calls.rbegin(); call != calls.rend(); ++call) {
        if (call->name == name) return call->is_down();
    }
    // A name that was not sent at all counts as up. A wait for "up" would succeed at once before
    // the first down, so the tests wait for the down first.
    return false;
}

}  // namespace

// The profile's holds reach the presses, a pace changed mid-run reaches the next ones, and the
// rate reads what the run reaches (0 once stopped).
TEST(SpammerPace, HoldsFollowTheProfilesPaceAlsoWhenChangedWhileRunning) {
    Engine engine;
    // The last two numbers bound the hold in milliseconds. 60 and 60 ask for holds of 0.060 s, and
    // the check for 0.055 s below leaves some room for timing.
    SpammerConfig config = ungated({ListedKey::parse("a")}, RunTiming{10.0, 60.0, 60.0});
    engine.spammer.set_config(config);
    engine.spammer.start();
    ASSERT_TRUE(engine.wait_for_downs("a", 4));
    for (double hold : hold_seconds(engine.injection->calls(), "a")) EXPECT_GE(hold, 0.055);
    EXPECT_GT(engine.spammer.presses_per_second(), 0.0);

    config.timing = RunTiming{10.0, 2.0, 2.0};
    engine.spammer.set_config(config);
    std::size_t at_change = Engine::downs(engine.injection->calls(), "a");
    // Four more downs get past a press that was begun with the old pace.
    ASSERT_TRUE(engine.wait_for_downs("a", at_change + 4));
    engine.spammer.stop();
    auto holds = hold_seconds(engine.injection->calls(), "a");
    // The list still contains the holds of 60 ms from before the change, so only the last one is
    // judged: 0.04 s lies between the new 2 ms and the old 60 ms.
    EXPECT_LT(holds.back(), 0.04) << "the new pace did not reach the presses";
    EXPECT_EQ(engine.spammer.presses_per_second(), 0.0);
}

// A key with an interval is pressed at once, then only after its interval, also across a stop
// and a new start; the others go on at the pace meanwhile.
TEST(SpammerIntervals, AKeyWithAnIntervalIsSkippedUntilItIsDue) {
    Engine engine;
    engine.spammer.set_config(
        ungated({ListedKey::parse("a"), every("b", 0.4)}, RunTiming{10.0, 2.0, 2.0}));
    auto start = Clock::now();
    engine.spammer.start();
    ASSERT_TRUE(engine.wait_for_downs("b", 1));
    // 0.3 s is less than the interval of 0.4 s, so a run that waited out the interval before the
    // first press would fail here.
    EXPECT_LT(seconds_since(start), 0.3) << "a key never pressed is due at once";
    ASSERT_TRUE(engine.wait_for_downs("a", 10));
    engine.spammer.stop();
    engine.spammer.start();
    // Three downs counted over both runs. The restart must not make "b" due at once, or the gap
    // across the stop would come out shorter than the interval in the loop below.
    ASSERT_TRUE(engine.wait_for_downs("b", 3));
    engine.spammer.stop();

    Calls calls = engine.injection->calls();
    auto b_downs = down_times(calls, "b");
    for (std::size_t i = 1; i < b_downs.size(); ++i) {
        EXPECT_GE(std::chrono::duration<double>(b_downs[i] - b_downs[i - 1]).count(), 0.39)
            << "press " << i << " came before its interval";
    }
    // With three presses of "b" this asks for more than 12 of "a", so a run that stood still while
    // "b" waited would fail.
    EXPECT_GT(Engine::downs(calls, "a"), 4 * b_downs.size()) << "the others did not go on";
    expect_presses_released_in_turn(calls);
}

// With every key waiting for its interval the worker sleeps until one is due, and a stop or a
// key added wakes it: neither waits for the 20 s.
TEST(SpammerIntervals, AWaitingRunWakesForAStopAndForAKeyAdded) {
    const std::map<std::string, std::function<void(Engine&)>> wakers = {
        {"stop",
         [](Engine& engine) {
             auto start = Clock::now();
             engine.spammer.stop();
             // Allows the worker just 0.1 s more. True means that it has finished, so the stop did
             // wake it out of its wait of up to 20 s.
             EXPECT_TRUE(engine.spammer.release_all(0.1));
             EXPECT_LT(seconds_since(start), 0.9) << "the stop waited for the sleep";
         }},
        {"key added",
         [](Engine& engine) {
             // "b" is listed again with the same interval and was pressed a moment ago, so it is
             // still not due. Calls 0 and 1 are its first press, and call 2 must therefore be the
             // down of "c".
             engine.spammer.set_keys({every("b", 20.0), ListedKey::parse("c")});
             EXPECT_TRUE(engine.wait_until_calls(3));
             EXPECT_EQ(engine.injection->calls().at(2).name, "c");
             engine.spammer.stop();
         }},
    };
    for (const auto& [name, wake] : wakers) {
        SCOPED_TRACE(name);
        Engine engine;
        engine.spammer.set_config(ungated({every("b", 20.0)}));
        engine.spammer.start();
        ASSERT_TRUE(engine.wait_until_calls(2));
        // Gives the worker time to settle into its long wait; a waker that came earlier might find
        // it still finishing the first press.
        dravolin::precise_sleep(0.3);
        EXPECT_EQ(engine.injection->calls().size(), 2u) << "pressed before its interval";
        wake(engine);
    }
}

// At its limit the run ends as a stop does: STOPPED announced, nothing held, one line; a new
// start counts anew.
TEST(SpammerLimit, TheRunEndsByItselfAtItsLimit) {
    struct Case {
        const char* name;
        StopAfter limit;
        const char* line;
    };
    // The line prints the limit without needless decimals: 7.0 becomes "7" and 0.02 stays "0.02".
    // 0.02 minutes are 1.2 s, which keeps the timed case quick.
    const Case cases[] = {
        {"presses", {StopAfter::Unit::presses, 7.0}, "[Spammer] Run limit reached: 7 presses\n"},
        {"minutes",
         {StopAfter::Unit::minutes, 0.02},
         "[Spammer] Run limit reached: 0.02 minutes\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedOutput captured;
        Engine engine;
        SpammerConfig config =
            ungated({ListedKey::parse("a"), held("w")}, RunTiming{20.0, 2.0, 2.0});
        config.stop_after = c.limit;
        engine.spammer.set_config(config);
        // The second run uses the same engine and configuration. A count or a clock carried over
        // from the first would end it too early, and the totals below would fall short.
        for (int run = 0; run < 2; ++run) {
            auto start = Clock::now();
            engine.spammer.start();
            ASSERT_TRUE(engine.wait_for_downs("a", 1));
            EXPECT_TRUE(engine.spammer.remaining().has_value());
            ASSERT_TRUE(
                wait_until([&] { return engine.spammer.state() == SpammerState::STOPPED; }, 10.0));
            if (c.limit.unit == StopAfter::Unit::minutes) {
                // 0.02 * 60 = 1.2 s, less a small allowance. The upper bound is loose, for slow
                // machines.
                EXPECT_GE(seconds_since(start), 1.15);
                EXPECT_LT(seconds_since(start), 3.0);
            }
        }
        Calls calls = engine.injection->calls();
        if (c.limit.unit == StopAfter::Unit::presses) {
            // Two runs of 7 presses each. The held "w" doesn't use up the limit, or "a" would come
            // out below 14.
            EXPECT_EQ(Engine::downs(calls, "a"), 14u);
        }
        // One down per run: the key is held through the whole run and not pressed again in each
        // pass.
        EXPECT_EQ(Engine::downs(calls, "w"), 2u);
        EXPECT_FALSE(is_down(calls, "w")) << "the held key was left down";
        EXPECT_FALSE(is_down(calls, "a"));
        EXPECT_EQ(engine.spammer.remaining(), std::nullopt);
        using S = SpammerState;
        EXPECT_EQ(engine.states(), (States{S::RUNNING, S::STOPPED, S::RUNNING, S::STOPPED}));
        std::string output = captured.take();
        EXPECT_EQ(occurrences(output, c.line), 2u) << output;
    }
}

TEST(SpammerLimit, RemainingCountsDownThePresses) {
    Engine engine;
    SpammerConfig config = ungated({ListedKey::parse("a")}, RunTiming{200.0, 2.0, 2.0});
    config.stop_after = StopAfter{StopAfter::Unit::presses, 50.0};
    // Nothing is running yet, so there is nothing to count down, and the same answer is expected
    // again after the stop.
    EXPECT_EQ(engine.spammer.remaining(), std::nullopt);
    engine.spammer.set_config(config);
    engine.spammer.start();
    ASSERT_TRUE(engine.wait_for_downs("a", 2));
    auto left = engine.spammer.remaining();
    ASSERT_TRUE(left && left->presses);
    // The second down was seen, so the first press has been counted, and 50 - 1 = 49 is the most
    // that can be left. The lower bound of 40 allows for presses made before this thread looked.
    EXPECT_LE(*left->presses, 49);
    EXPECT_GE(*left->presses, 40);
    // A limit in presses fills in only the presses; the time left stays empty.
    EXPECT_FALSE(left->seconds);
    engine.spammer.stop();
    EXPECT_EQ(engine.spammer.remaining(), std::nullopt);
}

// A held key is down while the run may send input and up whenever it may not: the gate
// blocking, a pause, the key gone from the list, and every end of the run.
TEST(SpammerHeld, AHeldKeyFollowsTheGateThePauseTheConfigAndTheEnd) {
    const std::map<std::string, std::function<void(Spammer&)>> endings = {
        {"stop", [](Spammer& s) { s.stop(); }},
        {"release_all", [](Spammer& s) { EXPECT_TRUE(s.release_all()); }},
    };
    for (const auto& [ending, end] : endings) {
        SCOPED_TRACE(ending);
        Engine engine;
        engine.windowing->set_foreground_title("Game");
        SpammerConfig config;
        config.keys = {held("w"), ListedKey::parse("a")};
        config.target_windows = "Game";
        config.timing = RunTiming{20.0, 2.0, 2.0};
        engine.spammer.set_config(config);
        engine.spammer.start();
        auto w_is = [&](bool down) {
            return wait_until([&] { return is_down(engine.injection->calls(), "w") == down; });
        };
        ASSERT_TRUE(w_is(true));
        // The held key goes down before anything of the first pass is pressed, so a combination
        // such as walking while pressing works from the first press on.
        EXPECT_EQ(engine.injection->calls().front().name, "w") << "down before the first pass";

        engine.windowing->set_foreground_title("Chat");
        EXPECT_TRUE(w_is(false)) << "a chat window in front";
        engine.windowing->set_foreground_title("Game");
        EXPECT_TRUE(w_is(true)) << "the game back in front";

        engine.spammer.pause();
        EXPECT_TRUE(w_is(false)) << "paused";
        engine.spammer.resume();
        EXPECT_TRUE(w_is(true)) << "resumed";

        SpammerConfig without = config;
        // The held "w" is the first entry, so this leaves only "a". The run itself goes on, and
        // the new list alone has to let the key up.
        without.keys.erase(without.keys.begin());
        engine.spammer.set_config(without);
        EXPECT_TRUE(w_is(false)) << "the key removed";
        engine.spammer.set_config(config);
        EXPECT_TRUE(w_is(true)) << "the key listed again";

        end(engine.spammer);
        Calls calls = engine.injection->calls();
        EXPECT_FALSE(is_down(calls, "w")) << "left down at the end";
        // One down each for the start, the game coming back, the resume and the key being listed
        // again. A fifth would mean that the key was let up and pressed again without a reason.
        EXPECT_EQ(Engine::downs(calls, "w"), 4u);
        dravolin::precise_sleep(0.1);
        EXPECT_EQ(engine.injection->calls().size(), calls.size()) << "input after the end";
    }
}

// A held mouse button follows the rule of clicks: up while the pointer rests on this program's
// window, down again when it leaves.
TEST(SpammerHeld, AHeldButtonIsLetUpWhileThePointerRestsOnThisWindow) {
    Engine engine;
    // Listed as "left_click" but recorded by the backend as "left", which is the name the checks
    // below ask for. The plain "a" gives the run ordinary presses to make alongside the held
    // button.
    engine.spammer.set_config(ungated({held("left_click"), ListedKey::parse("a")}));
    engine.spammer.start();
    auto left_is = [&](bool down) {
        return wait_until([&] { return is_down(engine.injection->calls(), "left") == down; });
    };
    ASSERT_TRUE(left_is(true));
    engine.windowing->set_pointer_own(true);
    EXPECT_TRUE(left_is(false));
    engine.windowing->set_pointer_own(false);
    EXPECT_TRUE(left_is(true));
    engine.spammer.stop();
    // Checked right after stop() returns, without a wait, so the button has to be let up by then.
    EXPECT_FALSE(is_down(engine.injection->calls(), "left"));
}
