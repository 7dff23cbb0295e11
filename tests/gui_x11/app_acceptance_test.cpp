// The built program under Xvfb, driven as a user drives it: a profile on disk, its toggle key
// pressed with xdotool, the window closed through its close button's message, or the process
// ended by a signal. An XInput2 recorder sees every key the program presses.
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <vector>

#include <QFile>
#include <QtTest>

#include "profiles/profile_data.hpp"
#include "profiles/profile_json.hpp"

// Xlib's macros (None, Bool, ...) after Qt's headers, which use the same words.
#include "gui_x11/program_run.hpp"

#include <X11/keysym.h>

using dravolin::test_support::every_down_has_its_up;
using dravolin::test_support::ProgramRun;
using dravolin::test_support::RawEventRecorder;
using dravolin::test_support::xdotool;
using Event = RawEventRecorder::Event;

namespace {

// Toggle on F9 (not the default F6), keys q and w, nothing else; in the store's file layout.
QByteArray profile_text(const std::string& toggle = "F9") {
    dravolin::ProfileData profile;
    profile.name = "Acceptance";
    profile.keys = {"q", "w"};
    profile.hotkeys.toggle.key_name = toggle;
    return QByteArray::fromStdString(dravolin::dump_profile_json(profile.to_dict()));
}

const QByteArray PROFILE = profile_text();

}  // namespace

class AppAcceptanceTest : public QObject {
    Q_OBJECT

  private:
    RawEventRecorder* _recorder = nullptr;
    unsigned _q = 0, _w = 0;

    std::vector<Event> _profile_key_events() const {
        std::vector<Event> picked;
        for (const Event& event : _recorder->events()) {
            if (!event.is_button && (event.detail == _q || event.detail == _w)) {
                picked.push_back(event);
            }
        }
        return picked;
    }

    std::size_t _profile_key_presses() const {
        std::size_t count = 0;
        for (const Event& event : _profile_key_events()) count += event.press ? 1 : 0;
        return count;
    }

  private slots:
    void initTestCase() {
        _recorder = new RawEventRecorder;
        QVERIFY2(_recorder->ok(), "no X display with XInput2");
        _q = XKeysymToKeycode(_recorder->display(), XK_q);
        _w = XKeysymToKeycode(_recorder->display(), XK_w);
        // Keep the pointer off the window: the keys the program presses go to the root.
        xdotool({"mousemove", "1270", "1010"});
    }

    void cleanupTestCase() { delete _recorder; }

    void init() { _recorder->clear(); }

    void toggle_spams_the_profile_and_the_close_button_ends_cleanly() {
        ProgramRun run({{"Acceptance.json", PROFILE}});
        QVERIFY(run.start(_recorder->display()));

        xdotool({"key", "F9"});
        QVERIFY(QTest::qWaitFor([&] { return _profile_key_presses() >= 8; },
                                dravolin::test_support::PATIENCE_MS));
        xdotool({"key", "F9"});
        // Stopped: after the action in progress, nothing more is pressed.
        QTest::qWait(300);
        std::size_t after_stop = _profile_key_presses();
        QTest::qWait(500);
        QCOMPARE(_profile_key_presses(), after_stop);

        // The engine holds each key 10 to 40 ms. As this client receives the events the single
        // holds vary with the machine's load, so each is only bounded loosely and the median
        // carries the check.
        std::vector<double> holds;
        std::map<unsigned, Event> pressed;
        for (const Event& event : _profile_key_events()) {
            if (event.press) {
                pressed[event.detail] = event;
                continue;
            }
            holds.push_back(std::chrono::duration<double, std::milli>(
                                event.received - pressed[event.detail].received)
                                .count());
            QVERIFY2(holds.back() > 5.0 && holds.back() < 150.0,
                     qPrintable(QString::number(holds.back())));
        }
        QVERIFY(holds.size() >= 8);
        std::sort(holds.begin(), holds.end());
        double median = holds[holds.size() / 2];
        QVERIFY2(median >= 10.0 && median <= 40.0, qPrintable(QString::number(median)));

        dravolin::test_support::send_delete_window(_recorder->display(), *run.window());
        QVERIFY(run.wait_for_exit());
        QCOMPARE(run.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.process().exitCode(), 0);
        QVERIFY(every_down_has_its_up(_recorder->events()));
        QFile profile(run.profile_path("Acceptance.json"));
        QVERIFY(profile.open(QIODevice::ReadOnly));
        QCOMPARE(profile.readAll(), PROFILE);
        QCOMPARE(run.profile_files(), QStringList{"Acceptance.json"});
    }

    // A toggle saved under a name outside the display names (F13, which gaming mice and macro
    // pads send) binds its key when the profile loads: the program starts and stops with it.
    void a_toggle_saved_as_f13_starts_and_stops_with_f13() {
        const QByteArray profile = profile_text("F13");
        QCOMPARE(std::system("xmodmap -e 'keycode 191 = F13'"), 0);
        ProgramRun run({{"Acceptance.json", profile}});
        QVERIFY(run.start(_recorder->display()));

        xdotool({"key", "F13"});
        QVERIFY(QTest::qWaitFor([&] { return _profile_key_presses() >= 4; },
                                dravolin::test_support::PATIENCE_MS));
        xdotool({"key", "F13"});
        QTest::qWait(300);
        const std::size_t after_stop = _profile_key_presses();
        QTest::qWait(500);
        QCOMPARE(_profile_key_presses(), after_stop);

        dravolin::test_support::send_delete_window(_recorder->display(), *run.window());
        QVERIFY(run.wait_for_exit());
        QVERIFY(run.exited_cleanly());
        QVERIFY(every_down_has_its_up(_recorder->events()));
    }

    void a_signal_while_a_key_is_held_releases_it_and_exits_0_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGHUP") << SIGHUP;
    }

    void a_signal_while_a_key_is_held_releases_it_and_exits_0() {
        QFETCH(int, signal);
        ProgramRun run({{"Acceptance.json", PROFILE}});
        QVERIFY(run.start(_recorder->display()));
        xdotool({"key", "F9"});
        // The signal goes out the moment a press is seen, in the key's hold.
        QVERIFY(QTest::qWaitFor([&] { return _profile_key_presses() >= 1; },
                                dravolin::test_support::PATIENCE_MS));
        QCOMPARE(::kill(static_cast<pid_t>(run.process().processId()), signal), 0);

        QVERIFY(run.wait_for_exit());
        auto ended = RawEventRecorder::Clock::now();
        QCOMPARE(run.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.process().exitCode(), 0);
        QVERIFY(run.output().contains("[HotkeyCaptureManager] Listeners stopped"));
        // The recorder reads its connection on a thread of its own: give it a moment.
        QVERIFY(QTest::qWaitFor([&] { return every_down_has_its_up(_recorder->events()); }, 2000));
        auto events = _profile_key_events();
        QVERIFY(!events.empty());
        QVERIFY(!events.back().press);
        QVERIFY(events.back().received < ended);
    }
};

QTEST_GUILESS_MAIN(AppAcceptanceTest)
#include "app_acceptance_test.moc"
