// The session without a window: the one status value every view renders, and the requests that
// the tray icon and the command line make of it.
#include <memory>
#include <optional>
#include <string>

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
};

QTEST_MAIN(SessionTest)
#include "session_test.moc"
