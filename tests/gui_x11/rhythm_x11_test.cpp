// The player's rhythm through the built program under Xvfb with a real window manager: the
// profile's pace, a key's own interval, a run limit and a held key, as an XInput2 recorder sees
// the keys the program presses into a terminal that stands for the game. The bounds are loose:
// the machine is shared, and the figures themselves are the benchmark's to measure.
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <QtTest>

#include "profiles/profile_data.hpp"
#include "profiles/profile_json.hpp"

// Xlib's macros (None, Bool, ...) after Qt's headers, which use the same words.
#include "gui_x11/program_run.hpp"

#include <X11/keysym.h>

using dravolin::ProfileData;
using dravolin::StopAfter;
using dravolin::test_support::every_down_has_its_up;
using dravolin::test_support::PATIENCE_MS;
using dravolin::test_support::ProgramRun;
using dravolin::test_support::RawEventRecorder;
using dravolin::test_support::run_command_line;
using dravolin::test_support::WindowManager;
using dravolin::test_support::xdotool;

namespace {

using Event = RawEventRecorder::Event;

// The game's terminal is the one target; the toggle is F6, as on a first start.
ProfileData game_profile(std::vector<std::string> keys) {
    ProfileData profile;
    profile.name = "Rhythm";
    profile.keys = std::move(keys);
    profile.target_windows = "rhythmgame";
    return profile;
}

std::pair<QString, QByteArray> profile_file(const ProfileData& profile) {
    return {"Rhythm.json",
            QByteArray::fromStdString(dravolin::dump_profile_json(profile.to_dict()))};
}

double median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

QString status_of(ProgramRun& run) {
    return run_command_line(run.environment(), {"--status"}).out.trimmed();
}

}  // namespace

class RhythmX11Test : public QObject {
    Q_OBJECT

  private:
    RawEventRecorder* _recorder = nullptr;
    Display* _display = nullptr;
    WindowManager _window_manager;
    std::vector<pid_t> _terminals;

    unsigned _keycode(KeySym key) const { return XKeysymToKeycode(_display, key); }

    // The key's presses and releases, in the order the server took them.
    std::vector<Event> _events_of(KeySym key) const {
        std::vector<Event> events;
        for (const Event& event : _recorder->events()) {
            if (!event.is_button && event.detail == _keycode(key)) events.push_back(event);
        }
        return events;
    }

    std::size_t _presses_of(KeySym key) const {
        const auto events = _events_of(key);
        return static_cast<std::size_t>(
            std::count_if(events.begin(), events.end(), [](const Event& e) { return e.press; }));
    }

    // Whether the program holds the key down now, as the last event of it says.
    bool _is_down(KeySym key) const {
        const auto events = _events_of(key);
        return !events.empty() && events.back().press;
    }

    void _open_terminal(const char* title) {
        const pid_t pid = dravolin::test_support::open_terminal(_display, title);
        QVERIFY2(pid > 0, title);
        _terminals.push_back(pid);
    }

    void _activate(const char* title) {
        xdotool({"search", "--name", title, "windowactivate", "--sync"});
    }

    // The program started with `profile`, the game's terminal in front and the toggle pressed.
    void _start_in_game(ProgramRun& run) {
        QVERIFY(run.start(_display));
        _activate("RhythmGame");
        _recorder->clear();
        xdotool({"key", "F6"});
        QVERIFY(QTest::qWaitFor([&] { return run.output().contains("[Spammer] Started spamming"); },
                                PATIENCE_MS));
    }

    void _stop_and_close(ProgramRun& run) {
        if (status_of(run) != "Status: Stopped") xdotool({"key", "F6"});
        dravolin::test_support::send_delete_window(_display, *run.window());
        QVERIFY(run.wait_for_exit());
        QVERIFY(run.exited_cleanly());
    }

    // The server's times between each release of `key` and its next press, in ms.
    std::vector<double> _gaps_after_release(KeySym key) const {
        std::vector<double> gaps;
        const auto events = _events_of(key);
        for (std::size_t i = 1; i < events.size(); ++i) {
            if (events[i].press && !events[i - 1].press)
                gaps.push_back(double(events[i].time) - double(events[i - 1].time));
        }
        return gaps;
    }

  private slots:
    void initTestCase() {
        _recorder = new RawEventRecorder;
        QVERIFY2(_recorder->ok(), "no X display with XInput2");
        _display = _recorder->display();
        QVERIFY2(_window_manager.start(_display), "openbox could not start");
        _open_terminal("RhythmGame");
        _open_terminal("RhythmChat");
        // The engine's clicks, were there any, land on the root.
        xdotool({"mousemove", "1270", "1010"});
    }

    void cleanupTestCase() {
        for (pid_t terminal : _terminals) {
            kill(terminal, SIGTERM);
            waitpid(terminal, nullptr, 0);
        }
        delete _recorder;
    }

    // One key, so every gap between its release and its next press is the pace's delay.
    void the_delays_follow_the_profiles_pace_data() {
        QTest::addColumn<double>("delay_ms");
        QTest::addColumn<int>("gaps");
        QTest::newRow("slow") << 300.0 << 20;
        QTest::newRow("fast") << 25.0 << 80;
    }
    void the_delays_follow_the_profiles_pace() {
        QFETCH(double, delay_ms);
        QFETCH(int, gaps);
        ProfileData profile = game_profile({"x"});
        profile.timing.delay_ms = delay_ms;
        ProgramRun run({profile_file(profile)});
        _start_in_game(run);
        QVERIFY(QTest::qWaitFor([&] { return _presses_of(XK_x) > std::size_t(gaps); },
                                PATIENCE_MS * 2));
        _stop_and_close(run);
        const double measured = median(_gaps_after_release(XK_x));
        qInfo("pace %.0f ms: median delay %.1f ms over %d gaps", delay_ms, measured, gaps);
        QVERIFY2(
            std::abs(measured - delay_ms) <= 0.25 * delay_ms + 3.0,
            qPrintable(
                QString("median delay %1 ms for a pace of %2 ms").arg(measured).arg(delay_ms)));
    }

    // "y" every 2 s between presses of "x": each gap of y is 2 s, late by at most about a pass.
    void a_key_with_an_interval_is_pressed_at_that_interval() {
        ProfileData profile = game_profile({"x", "y"});
        profile.timing.delay_ms = 100;
        profile.intervals = {{"y", 2.0}};
        ProgramRun run({profile_file(profile)});
        _start_in_game(run);
        QVERIFY(QTest::qWaitFor([&] { return _presses_of(XK_y) >= 5; }, PATIENCE_MS));
        _stop_and_close(run);
        std::vector<unsigned long> times;
        for (const Event& event : _events_of(XK_y)) {
            if (event.press) times.push_back(event.time);
        }
        // A pass of two keys at this pace is about 2 x (100 + 25) ms. The key waits at most for
        // the pass in flight, but a busy machine stretches passes: never early, and late by
        // less than half an interval, so that no press is skipped or doubled.
        const double pass_ms = 2 * (100 + 25);
        QString gaps;
        for (std::size_t i = 1; i < times.size(); ++i)
            gaps += QString(" %1").arg(times[i] - times[i - 1]);
        qInfo("y every 2 s: gaps of%s ms", qPrintable(gaps));
        for (std::size_t i = 1; i < times.size(); ++i) {
            const double gap = double(times[i] - times[i - 1]);
            QVERIFY2(gap >= 2000 - 50 && gap < 2000 + 1000,
                     qPrintable(QString("y pressed %1 ms after the last").arg(gap)));
        }
        // The other key goes on in every pass between.
        QVERIFY(_presses_of(XK_x) >= 4 * 2000 / std::size_t(pass_ms));
    }

    // A limit of 30 presses ends the run by itself at 30, nothing held, the status Stopped.
    void a_run_limit_ends_the_run_with_nothing_held() {
        ProfileData profile = game_profile({"x", "y", "z"});
        profile.timing.delay_ms = 30;
        profile.stop_after = StopAfter{StopAfter::Unit::presses, 30};
        ProgramRun run({profile_file(profile)});
        _start_in_game(run);
        QVERIFY(QTest::qWaitFor([&] { return status_of(run) == "Status: Stopped"; }, PATIENCE_MS));
        QTest::qWait(500);  // nothing more comes
        QCOMPARE(_presses_of(XK_x) + _presses_of(XK_y) + _presses_of(XK_z), std::size_t(30));
        QVERIFY(every_down_has_its_up(_recorder->events()));
        _stop_and_close(run);
    }

    // A held "w" is down while the game is in front, up within a press of a switch to the chat,
    // down again on return, and up after Stop; after kill -9 the next start lets it up.
    void a_held_key_is_down_only_while_the_game_is_in_front() {
        ProfileData profile = game_profile({"w", "x"});
        profile.timing.delay_ms = 100;
        profile.held_keys = {"w"};
        ProgramRun run({profile_file(profile)});
        _start_in_game(run);
        QVERIFY(QTest::qWaitFor([&] { return _is_down(XK_w); }, PATIENCE_MS));
        QVERIFY(QTest::qWaitFor([&] { return _presses_of(XK_x) >= 3; }, PATIENCE_MS));
        QCOMPARE(_presses_of(XK_w), std::size_t(1));  // held, not pressed in passes

        for (int round = 0; round < 2; ++round) {
            _activate("RhythmChat");
            const std::size_t at_switch = _presses_of(XK_x);
            QVERIFY(QTest::qWaitFor([&] { return !_is_down(XK_w); }, PATIENCE_MS));
            QVERIFY2(_presses_of(XK_x) <= at_switch + 1, "w let up only after more presses");
            _activate("RhythmGame");
            QVERIFY(QTest::qWaitFor([&] { return _is_down(XK_w); }, PATIENCE_MS));
        }
        xdotool({"key", "F6"});
        QVERIFY(QTest::qWaitFor([&] { return !_is_down(XK_w); }, PATIENCE_MS));
        QCOMPARE(status_of(run), QString("Status: Stopped"));

        // Started again and killed while w is down: the server keeps it down until the next
        // start lets it up.
        xdotool({"key", "F6"});
        QVERIFY(QTest::qWaitFor([&] { return _is_down(XK_w); }, PATIENCE_MS));
        kill(static_cast<pid_t>(run.process().processId()), SIGKILL);
        run.wait_for_exit();
        QTest::qWait(300);
        QVERIFY(_is_down(XK_w));
        ProgramRun next({profile_file(profile)});
        next.environment().insert("XDG_RUNTIME_DIR", run.runtime_folder());
        QVERIFY(next.start(_display));
        QVERIFY(QTest::qWaitFor([&] { return !_is_down(XK_w); }, PATIENCE_MS));
        QVERIFY(next.output().contains("[InputHandler] Released what an ended run held: w"));
        dravolin::test_support::send_delete_window(_display, *next.window());
        QVERIFY(next.wait_for_exit());
    }
};

QTEST_GUILESS_MAIN(RhythmX11Test)
#include "rhythm_x11_test.moc"
