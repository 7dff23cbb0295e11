// The session without a window: the one status value every view renders, and the requests that
// the tray icon and the command line make of it.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "core/engine/input_handler.hpp"
#include "core/engine/spammer.hpp"
#include "core/focus/window_focus.hpp"
#include "core/input/hotkey_capture_manager.hpp"
#include "core/platform/fake/fake_injection.hpp"
#include "core/platform/fake/fake_listeners.hpp"
#include "core/platform/fake/fake_windowing.hpp"
#include "gui/run_status.hpp"
#include "gui/session.hpp"
#include "profiles/profile_store.hpp"

using namespace dravolin;
using namespace dravolin::gui;

namespace {

constexpr int PATIENCE_MS = 10000;  // catches a hang, measures nothing

}  // namespace

class SessionTest : public QObject {
    Q_OBJECT

  private slots:
    // The status line, the tray's tool tip and the command line's answer come from one value.
    void the_status_reads_the_same_in_every_view_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("reason");
        QTest::addColumn<int>("note");
        QTest::addColumn<QString>("text");
        auto row = [](const char* name, SpammerState state, PauseReason reason, RunningNote note,
                      const char* text) {
            QTest::newRow(name) << int(state) << int(reason) << int(note) << QString(text);
        };
        const PauseReason unfocused = PauseReason::NO_TARGET_IN_FRONT;
        row("stopped", SpammerState::STOPPED, unfocused, RunningNote::none, "Stopped");
        row("running", SpammerState::RUNNING, unfocused, RunningNote::none, "Running");
        row("nothing to press", SpammerState::RUNNING, unfocused, RunningNote::nothing_to_press,
            "Running (nothing to press)");
        row("nothing pressable", SpammerState::RUNNING, unfocused, RunningNote::nothing_pressable,
            "Running (no listed key can be pressed)");
        row("clicks held back", SpammerState::RUNNING, unfocused, RunningNote::clicks_held_back,
            "Running (clicks held back: pointer on this window)");
        row("paused, unfocused", SpammerState::PAUSED, unfocused, RunningNote::none,
            "Paused (window unfocused)");
        row("paused on request", SpammerState::PAUSED, PauseReason::REQUESTED, RunningNote::none,
            "Paused (window unfocused)");
        row("paused, own window", SpammerState::PAUSED, PauseReason::OWN_WINDOW_IN_FRONT,
            RunningNote::none, "Paused (this window is in front)");
        row("paused, elevated", SpammerState::PAUSED, PauseReason::ELEVATED_IN_FRONT,
            RunningNote::none, "Paused (target runs as administrator)");
        row("paused, own menu", SpammerState::PAUSED, PauseReason::OWN_MENU_OPEN, RunningNote::none,
            "Paused (this program's menu is open)");
        row("no target", SpammerState::RUNNING, unfocused, RunningNote::every_window,
            "Running (every window: no target set)");
    }
    void the_status_reads_the_same_in_every_view() {
        QFETCH(int, state);
        QFETCH(int, reason);
        QFETCH(int, note);
        QFETCH(QString, text);
        RunStatus status;
        status.state = SpammerState(state);
        status.pause_reason = PauseReason(reason);
        status.running_note = RunningNote(note);
        status.toggle_key = "F6";  // the key shows on the buttons, not in the status
        QCOMPARE(QString::fromStdString(status_line(status)), "Status: " + text);
        QCOMPARE(QString::fromStdString(tray_tool_tip(status)), "DRAVOLIN SPAMMER: " + text);
    }

    // The run's figures under the status line and on the tool tip's second line: the rate only
    // once the run has pressed, what is left only of a limit.
    void the_run_detail_reads_the_figures_data() {
        QTest::addColumn<double>("rate");
        QTest::addColumn<int>("presses");     // left; -1: no limit in presses
        QTest::addColumn<double>("seconds");  // left; -1: no limit in minutes
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0.0 << -1 << -1.0 << "";
        QTest::newRow("rate") << 14.84 << -1 << -1.0 << "14.8 presses/s";
        QTest::newRow("rate and presses")
            << 14.8 << 27 << -1.0 << "14.8 presses/s \u00b7 27 presses left";
        QTest::newRow("one press") << 0.0 << 1 << -1.0 << "1 press left";
        QTest::newRow("minutes") << 3.0 << -1 << 749.2 << "3.0 presses/s \u00b7 12:30 left";
        QTest::newRow("last second") << 0.0 << -1 << 0.01 << "0:01 left";
        QTest::newRow("hours") << 0.0 << -1 << 3900.0 << "1:05:00 left";
    }
    void the_run_detail_reads_the_figures() {
        QFETCH(double, rate);
        QFETCH(int, presses);
        QFETCH(double, seconds);
        QFETCH(QString, text);
        RunFigures figures{rate, std::nullopt};
        if (presses >= 0 || seconds >= 0) figures.remaining = RunRemaining{};
        if (presses >= 0) figures.remaining->presses = presses;
        if (seconds >= 0) figures.remaining->seconds = seconds;
        QCOMPARE(QString::fromStdString(run_detail_text(figures)), text);
        RunStatus running;
        running.state = SpammerState::RUNNING;
        const QString tip = QString::fromStdString(tray_tool_tip(running, text.toStdString()));
        QCOMPARE(tip, "DRAVOLIN SPAMMER: Running" + (text.isEmpty() ? "" : "\n" + text));
    }

    // A limited run shows what is left and its rate while it goes on; ended at its limit by the
    // engine it reads Stopped, as after Stop, and its figures go.
    void a_limited_run_shows_its_figures_and_ends_stopped() {
        Fixture fixture;
        Session& session = fixture.session;
        QSignalSpy figures(&session, &Session::figures_changed);
        ProfileData profile;
        profile.keys = {"a"};
        profile.timing.delay_ms = 100;
        profile.stop_after = StopAfter{StopAfter::Unit::presses, 15};
        session.apply_profile(profile);
        session.start();
        QTRY_VERIFY_WITH_TIMEOUT(session.figures().presses_per_second > 0, PATIENCE_MS);
        QVERIFY(session.figures().remaining && session.figures().remaining->presses);
        QVERIFY(*session.figures().remaining->presses < 15);
        QTRY_COMPARE_WITH_TIMEOUT(status_line(session.status()), std::string("Status: Stopped"),
                                  PATIENCE_MS);
        QCOMPARE(session.figures(), RunFigures{});
        QCOMPARE(figures.last()[0].value<RunFigures>(), RunFigures{});
        QCOMPARE(fixture.spammer.action_count(), 15);
    }

    // A profile's marks reach each key as listed, whatever case a hand wrote them in; the keys'
    // marks go back into the profile in list order, so an interval set on a tag is a change to
    // save, and a key removed takes its marks along.
    void key_marks_travel_between_the_profile_and_the_keys() {
        Fixture fixture;
        Session& session = fixture.session;
        ProfileData profile;
        profile.name = "Marks";
        profile.keys = {"F1", "w", "q"};
        profile.intervals = {{"q", 1.5}, {"f1", 20}};
        profile.held_keys = {" W"};
        session.apply_profile(profile);
        std::vector<ListedKey> keys = session.keys();
        QCOMPARE(keys[0].interval, std::optional(20.0));
        QVERIFY(keys[1].held && !keys[1].interval);
        QCOMPARE(keys[2].interval, std::optional(1.5));
        QVERIFY(!keys[0].held && !keys[2].held);
        QCOMPARE(fixture.spammer.config().keys, keys);
        // As the keys write them, so showing the profile is no change.
        using Intervals = std::vector<std::pair<std::string, double>>;
        QCOMPARE(session.profile().intervals, (Intervals{{"F1", 20}, {"q", 1.5}}));
        QCOMPARE(session.profile().held_keys, std::vector<std::string>{"w"});
        QVERIFY(!session.is_modified());
        session.set_keys(keys);
        QVERIFY(!session.is_modified());

        keys[1].interval = 2.0;
        keys[1].held = false;
        session.set_keys(keys);
        QVERIFY(session.is_modified());
        QCOMPARE(session.profile().intervals, (Intervals{{"F1", 20}, {"w", 2}, {"q", 1.5}}));
        QVERIFY(session.profile().held_keys.empty());
        QCOMPARE(fixture.spammer.config().keys[1].interval, std::optional(2.0));

        keys.erase(keys.begin());
        session.set_keys(keys);
        QCOMPARE(session.profile().intervals, (Intervals{{"w", 2}, {"q", 1.5}}));
    }

    // The focus hold's own run presses only its key, at the profile's pace.
    void a_focus_hold_keeps_the_profile_pace() {
        Fixture fixture;
        ProfileData profile;
        profile.keys = {"a", "b"};
        profile.timing = {200, 20, 30};
        profile.stop_after = StopAfter{StopAfter::Unit::minutes, 5};
        profile.hotkeys.focus_hold = {"F8", true};
        fixture.session.apply_profile(profile);
        // A pace or a limit the engine cannot honour is not taken.
        fixture.session.set_timing({5, 10, 40});
        fixture.session.set_stop_after(StopAfter{StopAfter::Unit::presses, 0});
        QCOMPARE(fixture.session.profile(), profile);
        fixture.listeners.press(SpecialKey::f8);
        QTRY_VERIFY_WITH_TIMEOUT(spammer_state(fixture) != SpammerState::STOPPED, PATIENCE_MS);
        const SpammerConfig config = fixture.spammer.config();
        QCOMPARE(listed_texts(config.keys), std::vector<std::string>{"f8"});
        QCOMPARE(config.timing, profile.timing);
        fixture.listeners.release(SpecialKey::f8);
        QTRY_COMPARE_WITH_TIMEOUT(spammer_state(fixture), SpammerState::STOPPED, PATIENCE_MS);
    }

    // Start, stop and toggle reach the engine with the profile shown; the status follows the
    // engine's own report; the window's requests go out as signals, and a profile asked for
    // with no profile flows to find it is refused with the reason.
    void requests_act_on_the_engine_and_the_status_follows() {
        QTemporaryDir directory;
        InputHandler input(nullptr, std::make_unique<FakeInjection>());
        auto windowing = std::make_unique<FakeWindowing>();
        windowing->set_foreground_title("Game");
        WindowFocusManager focus(std::move(windowing));
        Spammer spammer(nullptr, &input, &focus);
        FakeListeners listeners;
        HotkeyCaptureManager manager(listeners.factory());
        ProfileStore store(directory.filePath("profiles").toStdString());
        Session session(&spammer, &manager, &store);
        QSignalSpy shown(&session, &Session::profile_shown);
        QSignalSpy window(&session, &Session::show_window_requested);
        QSignalSpy quit(&session, &Session::quit_requested);

        ProfileData profile;
        profile.name = "A";
        profile.keys = {"a"};
        profile.hotkeys.toggle.key_name = "F9";
        session.apply_profile(profile);
        QCOMPARE(shown.count(), 1);
        QCOMPARE(session.status().toggle_key, std::optional<std::string>("F9"));
        QCOMPARE(status_line(session.status()), std::string("Status: Stopped"));

        session.start();
        QCOMPARE(spammer.state(), SpammerState::RUNNING);
        QCOMPARE(listed_texts(spammer.config().keys), std::vector<std::string>{"a"});
        // No target given: every window gets the keys, and the status says so until one is.
        QTRY_COMPARE_WITH_TIMEOUT(status_line(session.status()),
                                  std::string("Status: Running (every window: no target set)"),
                                  PATIENCE_MS);
        session.set_focus_settings("Game", true);
        QCOMPARE(status_line(session.status()), std::string("Status: Running"));
        session.set_focus_settings(" , ", true);
        QCOMPARE(status_line(session.status()),
                 std::string("Status: Running (every window: no target set)"));
        session.set_focus_settings("", false);
        QCOMPARE(status_line(session.status()), std::string("Status: Running"));
        QVERIFY(session.shows_engine_state());
        session.toggle();
        QCOMPARE(spammer.state(), SpammerState::STOPPED);
        QTRY_COMPARE_WITH_TIMEOUT(status_line(session.status()), std::string("Status: Stopped"),
                                  PATIENCE_MS);
        session.stop();  // stopped already: nothing
        QCOMPARE(spammer.state(), SpammerState::STOPPED);

        QCOMPARE(session.show_profile("B"), std::optional<std::string>("no profile named \"B\""));
        session.show_window();
        session.quit();
        QCOMPARE(window.count(), 1);
        QCOMPARE(quit.count(), 1);
        // The request only asks: the window that closes runs the close sequence.
        QVERIFY(!session.is_shut_down());
        session.start();
        session.shut_down();
        QVERIFY(session.is_shut_down());
        QCOMPARE(spammer.state(), SpammerState::STOPPED);
    }

    // A capture that binds nothing leaves the slot with its key and says why in the window's
    // message; the left button bound to a hold is said once; giving up says nothing.
    void capture_endings_keep_the_old_key_and_say_why() {
        Fixture fixture;
        Session& session = fixture.session;
        ProfileData profile;
        profile.name = "P";
        profile.hotkeys.toggle.key_name = "F6";
        profile.hotkeys.hold = {"F7", true};
        struct Case {
            const char* what;
            HotkeySlot slot;
            std::function<void(FakeListeners&)> press;
            std::string bound;  // the slot's key after, in the manager and the profile
            std::string message;
        };
        const std::vector<Case> cases = {
            {"Escape", HotkeySlot::toggle, [](FakeListeners& l) { l.press(SpecialKey::esc); }, "F6",
             ""},
            {"F6 for Hold", HotkeySlot::hold, [](FakeListeners& l) { l.press(SpecialKey::f6); },
             "F7", "F6 is already the Toggle key. Hold keeps F7."},
            {"left button for Toggle", HotkeySlot::toggle,
             [](FakeListeners& l) { l.click(MouseButton::left, true, 900, 700); }, "F6",
             "The left mouse button cannot be the toggle: every click would start or stop "
             "spamming. Toggle keeps F6."},
            {"left button for Hold", HotkeySlot::hold,
             [](FakeListeners& l) { l.click(MouseButton::left, true, 900, 700); }, "MOUSE_LEFT",
             "Hold is the left mouse button now: it acts whenever you hold the button, in any "
             "window."},
            {"F8 for Hold", HotkeySlot::hold, [](FakeListeners& l) { l.press(SpecialKey::f8); },
             "F8", ""},
        };
        for (const auto& c : cases) {
            session.apply_profile(profile);
            QSignalSpy messages(&session, &Session::hotkey_message);
            QSignalSpy ended(&session, &Session::hotkey_capture_ended);
            QSignalSpy captured(&session, &Session::hotkey_captured);
            fixture.manager.start_capture(c.slot);
            c.press(fixture.listeners);
            QTRY_COMPARE_WITH_TIMEOUT(messages.count(), 1, PATIENCE_MS);
            QVERIFY2(messages[0][0].value<std::string>() == c.message, c.what);
            const bool took = c.bound != (c.slot == HotkeySlot::toggle ? "F6" : "F7");
            QVERIFY2(captured.count() == (took ? 1 : 0) && ended.count() == (took ? 0 : 1), c.what);
            QVERIFY2(fixture.manager.get_hotkey(c.slot)->display_name() == c.bound, c.what);
            QVERIFY2(session.profile().hotkeys[c.slot].key_name == c.bound, c.what);
            QVERIFY2(spammer_state(fixture) == SpammerState::STOPPED, c.what);
            fixture.release_all();
        }
    }

    // A profile file that gives one key to two slots shows with the first slot's binding, the
    // other slot empty, and a notice; the key then only toggles.
    void a_profile_binding_one_key_twice_loads_with_the_first_slot_and_a_notice() {
        Fixture fixture;
        Session& session = fixture.session;
        QSignalSpy shown(&session, &Session::profile_shown);
        QSignalSpy messages(&session, &Session::hotkey_message);
        ProfileData profile;
        profile.name = "Twice";
        profile.hotkeys.toggle.key_name = "F6";
        profile.hotkeys.hold = {"f6", true};
        profile.hotkeys.focus_hold = {"Q", true};
        session.apply_profile(profile);
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages[0][0].value<std::string>(),
                 std::string("\u201cTwice\u201d binds F6 to Toggle and Hold; Hold is left empty."));
        QVERIFY(!fixture.manager.get_hotkey(HotkeySlot::hold));
        QCOMPARE(fixture.manager.get_hotkey(HotkeySlot::focus_hold), Key::parse_display_name("Q"));
        const auto shown_profile = shown.last()[0].value<ProfileData>();
        QVERIFY(!shown_profile.hotkeys.hold.key_name);
        QVERIFY(!session.profile().hotkeys.hold.key_name);
        QVERIFY(session.profile().hotkeys.hold.enabled);

        // A press of F6 toggles; no hold starts, so its release leaves the run going.
        fixture.listeners.press(SpecialKey::f6);
        fixture.listeners.release(SpecialKey::f6);
        QTRY_VERIFY_WITH_TIMEOUT(spammer_state(fixture) != SpammerState::STOPPED, PATIENCE_MS);
        QVERIFY(!fixture.manager.is_active(HotkeySlot::hold));
        session.stop();

        // A profile without shared keys clears the notice.
        profile.hotkeys.hold.key_name = "F7";
        session.apply_profile(profile);
        QCOMPARE(messages.last()[0].value<std::string>(), std::string());
    }

  private:
    // A session on fakes with its listeners running.
    struct Fixture {
        QTemporaryDir directory;
        InputHandler input{nullptr, std::make_unique<FakeInjection>()};
        WindowFocusManager focus{std::make_unique<FakeWindowing>()};
        Spammer spammer{nullptr, &input, &focus};
        FakeListeners listeners;
        HotkeyCaptureManager manager{listeners.factory()};
        ProfileStore store{directory.filePath("profiles").toStdString()};
        Session session{&spammer, &manager, &store};

        Fixture() { manager.start(); }
        void release_all() {
            for (SpecialKey key : {SpecialKey::esc, SpecialKey::f6, SpecialKey::f8}) {
                listeners.release(key);
            }
            listeners.click(MouseButton::left, false);
        }
    };

    static SpammerState spammer_state(Fixture& fixture) { return fixture.spammer.state(); }

    // Every kind of edit marks the shown profile as changed, once; undoing it by hand, a save or
    // showing a profile again clears the mark.
    void an_edit_marks_the_profile_until_saved_or_shown_again_data() {
        QTest::addColumn<int>("edit");
        QTest::addColumn<QString>("undo");  // "by hand", "save", "show"
        for (const char* undo : {"by hand", "save", "show"}) {
            for (int edit = 0; edit < int(std::size(EDITS)); ++edit) {
                QTest::addRow("%s, %s", EDITS[edit].name, undo) << edit << QString(undo);
            }
        }
    }
    void an_edit_marks_the_profile_until_saved_or_shown_again() {
        QFETCH(int, edit);
        QFETCH(QString, undo);
        QTemporaryDir directory;
        InputHandler input(nullptr, std::make_unique<FakeInjection>());
        WindowFocusManager focus(std::make_unique<FakeWindowing>());
        Spammer spammer(nullptr, &input, &focus);
        FakeListeners listeners;
        HotkeyCaptureManager manager(listeners.factory());
        ProfileStore store(directory.filePath("profiles").toStdString());
        Session session(&spammer, &manager, &store);
        ProfileData profile;
        profile.name = "A";
        profile.keys = {"a"};
        profile.target_windows = "Game";
        session.apply_profile(profile);
        QSignalSpy modified(&session, &Session::modified_changed);
        QVERIFY(!session.is_modified());

        EDITS[edit].apply(session, true);
        EDITS[edit].apply(session, true);  // the same edit again changes nothing more
        QVERIFY(session.is_modified());
        QCOMPARE(modified.count(), 1);
        QCOMPARE(modified.at(0).at(0).toBool(), true);

        if (undo == "by hand") {
            EDITS[edit].apply(session, false);
        } else if (undo == "save") {
            ProfileData written = session.profile();
            written.name = "B";  // as Save as writes it
            session.mark_saved(written);
            QCOMPARE(session.profile().name, std::string("B"));
        } else {
            session.apply_profile(profile);
        }
        QVERIFY(!session.is_modified());
        QCOMPARE(modified.count(), 2);
        QCOMPARE(modified.at(1).at(0).toBool(), false);
    }

  private:
    // An edit of each kind a view makes; `away` makes it, otherwise it puts the value back.
    struct Edit {
        const char* name;
        void (*apply)(Session&, bool away);
    };
    static constexpr Edit EDITS[] = {
        {"keys",
         [](Session& s, bool away) {
             s.set_keys(parse_listed_keys(away ? std::vector<std::string>{"a", "b"}
                                               : std::vector<std::string>{"a"}));
         }},
        {"quick actions", [](Session& s, bool away) { s.set_quick_actions(away, false, false); }},
        {"pause flag", [](Session& s, bool away) { s.set_focus_settings("Game", !away); }},
        {"typed target",
         [](Session& s, bool away) { s.set_typed_target_windows(away ? "Game, Chat" : "Game"); }},
        {"hotkey switch",
         [](Session& s, bool away) { s.set_hotkey_enabled(HotkeySlot::hold, away); }},
        {"key interval",
         [](Session& s, bool away) {
             std::vector<ListedKey> keys = parse_listed_keys({"a"});
             if (away) keys[0].interval = 2.0;
             s.set_keys(keys);
         }},
        {"held key",
         [](Session& s, bool away) {
             std::vector<ListedKey> keys = parse_listed_keys({"a"});
             keys[0].held = away;
             s.set_keys(keys);
         }},
        {"pace",
         [](Session& s, bool away) {
             s.set_timing({away ? 120.0 : 50.0, 10, 40});
         }},
        {"run limit",
         [](Session& s, bool away) {
             s.set_stop_after(away ? std::optional(StopAfter{StopAfter::Unit::presses, 30})
                                   : std::nullopt);
         }},
    };
};

QTEST_MAIN(SessionTest)
#include "session_test.moc"
