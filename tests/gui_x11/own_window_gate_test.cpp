// The built program under Xvfb with a real window manager (openbox) and a tray (trayer), driven
// from outside with xdotool: it never types into its own window or its menus, its target
// windows work on X11, also when the window manager goes away. An XInput2 recorder sees every
// key the program presses.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QtTest>

#include "gui/theme/theme.hpp"
#include "profiles/profile_data.hpp"
#include "profiles/profile_json.hpp"

// Xlib's macros (None, Bool, ...) after Qt's headers, which use the same words.
#include "gui_x11/program_run.hpp"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

extern char** environ;

using dravolin::test_support::CommandOutcome;
using dravolin::test_support::every_down_has_its_up;
using dravolin::test_support::PATIENCE_MS;
using dravolin::test_support::ProgramRun;
using dravolin::test_support::RawEventRecorder;
using dravolin::test_support::run_command_line;
using dravolin::test_support::xdotool;

namespace {

QByteArray profile_text(const std::string& name, std::vector<std::string> keys,
                        const std::string& targets, bool left_click = false) {
    dravolin::ProfileData profile;
    profile.name = name;
    profile.keys = std::move(keys);
    profile.target_windows = targets;
    profile.left_click_enabled = left_click;
    return QByteArray::fromStdString(dravolin::dump_profile_json(profile.to_dict()));
}

pid_t spawn(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return 0;
    return pid;
}

void end(pid_t& pid, int signal = SIGTERM) {
    if (pid <= 0) return;
    kill(pid, signal);
    waitpid(pid, nullptr, 0);
    pid = 0;
}

// The status line the running program prints for --status.
QString status_of(ProgramRun& run) {
    CommandOutcome outcome = run_command_line(run.environment(), {"--status"});
    return outcome.out.trimmed();
}

}  // namespace

class OwnWindowGateTest : public QObject {
    Q_OBJECT

  private:
    RawEventRecorder* _recorder = nullptr;
    Display* _display = nullptr;
    pid_t _window_manager = 0;
    pid_t _tray = 0;
    std::vector<pid_t> _terminals;
    std::set<unsigned> _spammed;  // keycodes of the profiles' keys

    std::optional<Window> _active_window() {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(_display, DefaultRootWindow(_display),
                           XInternAtom(_display, "_NET_ACTIVE_WINDOW", False), 0, 1, False,
                           XA_WINDOW, &type, &format, &count, &after, &data);
        std::optional<Window> window;
        if (data != nullptr && count == 1 && format == 32) {
            Window active = *reinterpret_cast<Window*>(data);
            if (active != None) window = active;
        }
        if (data != nullptr) XFree(data);
        return window;
    }

    bool _program_in_front(ProgramRun& run) {
        auto active = _active_window();
        return active && dravolin::test_support::window_pid(_display, *active) ==
                             static_cast<pid_t>(run.process().processId());
    }

    std::size_t _spammed_presses() const {
        std::size_t count = 0;
        for (const auto& event : _recorder->events()) {
            if (!event.is_button && event.press && _spammed.count(event.detail)) count += 1;
        }
        return count;
    }

    std::size_t _button_presses() const {
        std::size_t count = 0;
        for (const auto& event : _recorder->events()) {
            if (event.is_button && event.press) count += 1;
        }
        return count;
    }

    // Whether the pointer rests on a window of the program (or the frame around it).
    bool _pointer_on_program(ProgramRun& run) {
        Window root = None, child = None;
        int x = 0, y = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        XQueryPointer(_display, DefaultRootWindow(_display), &root, &child, &x, &y, &wx, &wy,
                      &mask);
        if (child == None) return false;
        auto program = dravolin::test_support::find_program_window(
            _display, static_cast<pid_t>(run.process().processId()), child, 1);
        return program.has_value() || dravolin::test_support::window_pid(_display, child) ==
                                          static_cast<pid_t>(run.process().processId());
    }

    // A terminal titled `title` that runs `command` (by default one that only echoes what it is
    // typed), brought to the front.
    void _open_terminal(const std::string& title,
                        const std::vector<std::string>& command = {"cat"}) {
        const pid_t pid = dravolin::test_support::open_terminal(_display, title, command);
        QVERIFY(pid > 0);
        _terminals.push_back(pid);
    }

    // The close box, as a user ends the program: it ends with status 0, holding nothing down.
    void _close(ProgramRun& run) {
        dravolin::test_support::send_delete_window(_display, *run.window());
        QVERIFY(run.wait_for_exit());
        QCOMPARE(run.process().exitCode(), 0);
        QVERIFY(QTest::qWaitFor([&] { return every_down_has_its_up(_recorder->events()); }, 2000));
    }

    void _activate(const std::string& title) {
        xdotool({"search", "--name", QString::fromStdString(title), "windowactivate", "--sync"});
    }

    bool _window_manager_runs() {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(_display, DefaultRootWindow(_display),
                           XInternAtom(_display, "_NET_SUPPORTING_WM_CHECK", False), 0, 1, False,
                           AnyPropertyType, &type, &format, &count, &after, &data);
        if (data != nullptr) XFree(data);
        return type != None;
    }

    void _start_window_manager() {
        _window_manager = spawn({"openbox"});
        QVERIFY2(_window_manager > 0, "openbox could not start");
        QVERIFY(QTest::qWaitFor([&] { return _window_manager_runs(); }, PATIENCE_MS));
        QTest::qWait(500);  // it announces itself before it manages new windows
    }

    // The program's icon in the tray: a small window of the program's below the tray's.
    std::optional<Window> _tray_icon(pid_t pid, Window parent = None, int depth = 0) {
        if (parent == None) parent = DefaultRootWindow(_display);
        Window root = None, up = None, *children = nullptr;
        unsigned count = 0;
        if (depth > 6 || !XQueryTree(_display, parent, &root, &up, &children, &count)) {
            return std::nullopt;
        }
        std::optional<Window> found;
        for (unsigned i = 0; i < count && !found; ++i) {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(_display, children[i], &attributes) ||
                attributes.map_state != IsViewable) {
                continue;
            }
            if (depth > 0 && attributes.width <= 64 && attributes.height <= 64 &&
                dravolin::test_support::window_pid(_display, children[i]) == pid) {
                found = children[i];
            } else {
                found = _tray_icon(pid, children[i], depth + 1);
            }
        }
        if (children != nullptr) XFree(children);
        return found;
    }

    std::optional<QPoint> _centre_on_screen(Window window) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(_display, window, &attributes)) return std::nullopt;
        Window child = None;
        int x = 0, y = 0;
        XTranslateCoordinates(_display, window, DefaultRootWindow(_display), attributes.width / 2,
                              attributes.height / 2, &x, &y, &child);
        return QPoint(x, y);
    }

    // A point inside the first button filled with the theme colour, found in the window's
    // picture as a user finds it by its look, in screen coordinates.
    std::optional<QPoint> _button_point(Window window, const char* fill, int width) {
        const QColor colour(QString::fromStdString(dravolin::gui::color(fill)));
        const auto point = dravolin::test_support::coloured_run_point(
            _display, window, colour.rgb() & 0xffffff, width, 20);
        if (!point) return std::nullopt;
        return QPoint(point->x, point->y);
    }

    // The Start button, found by its green fill in the window's picture, clicked as a user does.
    void _click_start(Window window) {
        auto start = _button_point(window, "accent_green", 100);
        QVERIFY2(start, "no Start button in the window's picture");
        xdotool(
            {"mousemove", QString::number(start->x()), QString::number(start->y()), "click", "1"});
        // The pointer leaves the window: the clicks the engine might send land elsewhere.
        xdotool({"mousemove", "1270", "1010"});
    }

  private slots:
    void initTestCase() {
        _recorder = new RawEventRecorder;
        QVERIFY2(_recorder->ok(), "no X display with XInput2");
        _display = _recorder->display();
        for (KeySym key : {XK_space, XK_x, XK_Return, XK_Tab, XK_Down}) {
            _spammed.insert(XKeysymToKeycode(_display, key));
        }
        for (KeySym key = XK_a; key <= XK_u; ++key) {
            _spammed.insert(XKeysymToKeycode(_display, key));
        }
        _start_window_manager();
    }

    void cleanupTestCase() {
        for (pid_t& terminal : _terminals) end(terminal);
        end(_tray);
        end(_window_manager);
        delete _recorder;
    }

    void init() { _recorder->clear(); }

    // The first start's state (no target windows) with keys that would operate the window's
    // buttons: Start clicked in the program's own window sends nothing there and writes
    // nothing; a terminal in front then receives the keys.
    void start_in_its_own_window_sends_nothing_there() {
        ProgramRun run(
            {{"Safety.json", profile_text("Safety", {"space", "x", "enter", "tab"}, "")}});
        QVERIFY(run.start(_display));
        QVERIFY(QTest::qWaitFor([&] { return _program_in_front(run); }, PATIENCE_MS));
        QTest::qWait(300);  // drawn
        const auto files = run.profile_snapshot();

        _click_start(*run.window());
        QTest::qWait(4000);
        QCOMPARE(_spammed_presses(), std::size_t(0));
        QCOMPARE(run.profile_snapshot(), files);
        QVERIFY(_program_in_front(run));

        _open_terminal("Some Terminal");
        QVERIFY(QTest::qWaitFor([&] { return _spammed_presses() >= 8; }, PATIENCE_MS));
        // The empty target list says what it means: every window gets the keys.
        QCOMPARE(status_of(run), QString("Status: Running (every window: no target set)"));

        _close(run);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(run.profile_snapshot(), files);
    }

    // Target windows on X11: the run pauses while a terminal of another title is in front and
    // goes on when one whose title holds the target comes to the front.
    void a_target_window_gates_the_run_on_x11() {
        ProgramRun run({{"Game.json", profile_text("Game", {"x"}, "game window")}});
        QVERIFY(run.start(_display));
        _open_terminal("Notes");
        _open_terminal("My Game Window");
        _activate("Notes");
        xdotool({"key", "F6"});
        QTest::qWait(1500);
        QCOMPARE(_spammed_presses(), std::size_t(0));

        _activate("My Game Window");
        QVERIFY(QTest::qWaitFor([&] { return _spammed_presses() >= 4; }, PATIENCE_MS));
        _activate("Notes");
        QTest::qWait(300);
        const std::size_t paused_at = _spammed_presses();
        QTest::qWait(1000);
        QCOMPARE(_spammed_presses(), paused_at);

        xdotool({"key", "F6"});
        _close(run);
    }

    // The engine's click lands under the pointer, whichever window is in front: resting on this
    // program's Delete button it must not press it. The keys of the run go on into the
    // terminal in front, and the clicks come back when the pointer leaves.
    void a_click_never_lands_on_this_programs_window() {
        ProgramRun run({{"Alpha.json", profile_text("Alpha", {"x"}, "", true)},
                        {"Raid.json", profile_text("Raid", {"x"}, "")}});
        QVERIFY(run.start(_display));
        QTest::qWait(300);  // drawn
        auto remove = _button_point(*run.window(), "accent_red", 40);
        QVERIFY2(remove, "no Delete button in the window's picture");
        _open_terminal("Game Terminal");
        // Away from the program's buttons, as a player arranges the windows.
        xdotool({"search", "--name", "Game Terminal", "windowmove", "--sync", "760", "640"});
        xdotool({"mousemove", QString::number(remove->x()), QString::number(remove->y())});
        QVERIFY2(_pointer_on_program(run), "the terminal covers the Delete button");
        const auto files = run.profile_snapshot();
        _recorder->clear();

        xdotool({"key", "F6"});
        QVERIFY(QTest::qWaitFor([&] { return _spammed_presses() >= 6; }, PATIENCE_MS));
        QCOMPARE(_button_presses(), std::size_t(0));
        QVERIFY(run.output().contains("[Spammer] Clicks held back"));
        QCOMPARE(run.profile_snapshot(), files);

        xdotool({"mousemove", "1000", "800"});  // onto the terminal
        QVERIFY(QTest::qWaitFor([&] { return _button_presses() >= 2; }, PATIENCE_MS));
        QVERIFY(run.output().contains("[Spammer] Clicks resumed"));

        xdotool({"key", "F6"});
        _close(run);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(run.profile_snapshot(), files);
    }

    // A chord holds its modifier around its key: "shift+a" types capitals into the terminal, and
    // once the run stops Shift is up on the X server's keyboard.
    void a_chord_types_a_capital_and_leaves_shift_up() {
        ProgramRun run({{"Chord.json", profile_text("Chord", {"shift+a"}, "")}});
        QVERIFY(run.start(_display));
        QTemporaryDir folder;
        const QString typed = folder.filePath("typed");
        // Without line editing, each character reaches the file as it is typed.
        _open_terminal(
            "Chord Terminal",
            {"sh", "-c", "stty -icanon -echo; exec cat > '" + typed.toStdString() + "'"});
        QFile file(typed);
        QVERIFY(QTest::qWaitFor([&] { return file.exists(); }, PATIENCE_MS));
        QCOMPARE(run_command_line(run.environment(), {"--start"}).status, 0);
        QVERIFY(QTest::qWaitFor([&] { return QFileInfo(typed).size() >= 4; }, PATIENCE_MS));
        QCOMPARE(run_command_line(run.environment(), {"--stop"}).status, 0);
        QVERIFY(QTest::qWaitFor([&] { return every_down_has_its_up(_recorder->events()); }, 2000));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QCOMPARE(text, QByteArray(text.size(), 'A'));

        char keys[32] = {};
        XQueryKeymap(_display, keys);
        for (KeySym shift : {XK_Shift_L, XK_Shift_R}) {
            const unsigned code = XKeysymToKeycode(_display, shift);
            QVERIFY2(!(keys[code / 8] & (1 << (code % 8))), "Shift is still down");
        }
        _close(run);
    }

    // "wheel_down" turns the wheel one notch a press, as button 5 pressed and released; like a
    // click it never turns over the program's own window.
    void the_wheel_turns_a_notch_a_press_and_never_over_this_program() {
        ProgramRun run({{"Wheel.json", profile_text("Wheel", {"wheel_down"}, "")}});
        QVERIFY(run.start(_display));
        QTest::qWait(300);  // drawn
        auto remove = _button_point(*run.window(), "accent_red", 40);
        QVERIFY2(remove, "no Delete button in the window's picture");
        _open_terminal("Wheel Terminal");
        xdotool({"search", "--name", "Wheel Terminal", "windowmove", "--sync", "760", "640"});
        xdotool({"mousemove", QString::number(remove->x()), QString::number(remove->y())});
        QVERIFY2(_pointer_on_program(run), "the terminal covers the Delete button");
        _recorder->clear();

        QCOMPARE(run_command_line(run.environment(), {"--start"}).status, 0);
        QVERIFY(QTest::qWaitFor([&] { return run.output().contains("[Spammer] Clicks held back"); },
                                PATIENCE_MS));
        QTest::qWait(500);
        QCOMPARE(_button_presses(), std::size_t(0));

        xdotool({"mousemove", "1000", "800"});  // onto the terminal
        QVERIFY(QTest::qWaitFor([&] { return _button_presses() >= 3; }, PATIENCE_MS));
        QCOMPARE(run_command_line(run.environment(), {"--stop"}).status, 0);
        QVERIFY(QTest::qWaitFor([&] { return every_down_has_its_up(_recorder->events()); }, 2000));
        for (const auto& event : _recorder->events()) {
            if (event.is_button) QCOMPARE(event.detail, 5u);
        }
        _close(run);
    }

    // The player switches from the game to a chat window in the middle of a pass of 21 keys:
    // no more than the press in progress reaches the chat.
    void a_switch_to_another_window_stops_the_keys_at_once() {
        std::vector<std::string> keys;
        for (char key = 'a'; key <= 'u'; ++key) keys.emplace_back(1, key);
        ProgramRun run({{"Game.json", profile_text("Game", keys, "notepad, gamewin")}});
        QVERIFY(run.start(_display));
        _open_terminal("ChatWin");
        _open_terminal("GameWin");
        xdotool({"key", "F6"});
        QVERIFY(QTest::qWaitFor([&] { return _spammed_presses() >= 3; }, PATIENCE_MS));

        for (int round = 0; round < 3; ++round) {
            _activate("ChatWin");
            const std::size_t at_switch = _spammed_presses();
            QTest::qWait(1000);
            QVERIFY2(
                _spammed_presses() <= at_switch + 1,
                qPrintable(
                    QString("%1 presses after the switch").arg(_spammed_presses() - at_switch)));
            _activate("GameWin");
            QVERIFY(
                QTest::qWaitFor([&] { return _spammed_presses() >= at_switch + 4; }, PATIENCE_MS));
        }

        xdotool({"key", "F6"});
        _close(run);
    }

    // The tray icon's menu opened by a right click while "down" and "enter" are spammed into the
    // game: the menu has the keyboard while the window manager still names the game active.
    // Nothing is pressed while it is open (it chooses none of its entries), the status says
    // why, and the game gets the keys again once it closes.
    void the_tray_menu_open_takes_no_key() {
        _tray = spawn({"trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel",
                       "--width", "80", "--height", "32", "--SetDockType", "true"});
        QVERIFY2(_tray > 0, "trayer is not installed");
        ProgramRun run({{"Game.json", profile_text("Game", {"down", "enter"}, "traygame")}});
        QVERIFY(run.start(_display));
        const auto pid = static_cast<pid_t>(run.process().processId());
        std::optional<Window> icon;
        QVERIFY2(QTest::qWaitFor([&] { return (icon = _tray_icon(pid)).has_value(); }, PATIENCE_MS),
                 "the program's icon is not in the tray");
        _open_terminal("TrayGame");
        xdotool({"key", "F6"});
        QVERIFY(QTest::qWaitFor([&] { return _spammed_presses() >= 4; }, PATIENCE_MS));

        auto centre = _centre_on_screen(*icon);
        QVERIFY(centre);
        xdotool({"mousemove", QString::number(centre->x()), QString::number(centre->y()), "click",
                 "3"});
        QVERIFY(QTest::qWaitFor(
            [&] { return status_of(run) == "Status: Paused (this program's menu is open)"; },
            PATIENCE_MS));
        const std::size_t at_open = _spammed_presses();
        QTest::qWait(3000);
        QCOMPARE(_spammed_presses(), at_open);
        QCOMPARE(status_of(run), QString("Status: Paused (this program's menu is open)"));
        QCOMPARE(run.process().state(), QProcess::Running);

        xdotool({"key", "Escape"});
        QVERIFY(QTest::qWaitFor([&] { return _spammed_presses() >= at_open + 4; }, PATIENCE_MS));
        QCOMPARE(status_of(run), QString("Status: Running"));
        xdotool({"key", "F6"});
        _close(run);
        end(_tray);
    }

    // The window manager killed in the middle of a run, then the input focus moved to a chat
    // window: the root still names the game active, but the keys go where the focus is, so no
    // more than the press in progress reaches the chat. A window manager that starts again is
    // followed again.
    void the_window_manager_going_away_leaves_the_input_focus_in_charge() {
        ProgramRun run({{"Game.json", profile_text("Game", {"x"}, "wmgame")}});
        QVERIFY(run.start(_display));
        _open_terminal("WmChat");
        _open_terminal("WmGame");
        xdotool({"key", "F6"});
        QVERIFY(QTest::qWaitFor([&] { return _spammed_presses() >= 3; }, PATIENCE_MS));

        end(_window_manager, SIGKILL);
        QVERIFY(QTest::qWaitFor(
            [&] { return run.output().contains("No window manager names the active window"); },
            PATIENCE_MS));
        xdotool({"search", "--name", "WmChat", "windowfocus", "--sync"});
        const std::size_t at_switch = _spammed_presses();
        QTest::qWait(2000);
        QVERIFY2(
            _spammed_presses() <= at_switch + 1,
            qPrintable(QString("%1 presses after the switch").arg(_spammed_presses() - at_switch)));
        QCOMPARE(status_of(run), QString("Status: Paused (window unfocused)"));
        xdotool({"search", "--name", "WmGame", "windowfocus", "--sync"});
        QVERIFY(QTest::qWaitFor([&] { return _spammed_presses() >= at_switch + 4; }, PATIENCE_MS));

        _start_window_manager();
        QVERIFY(QTest::qWaitFor(
            [&] { return run.output().contains("A window manager names the active window"); },
            PATIENCE_MS));
        _activate("WmChat");
        QTest::qWait(300);
        const std::size_t back = _spammed_presses();
        QTest::qWait(1000);
        QCOMPARE(_spammed_presses(), back);
        xdotool({"key", "F6"});
        _close(run);
    }
};

QTEST_GUILESS_MAIN(OwnWindowGateTest)
#include "own_window_gate_test.moc"
