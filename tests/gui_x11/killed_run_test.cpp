// A run of the built program stopped in the middle of a press and killed (SIGSTOP, SIGKILL)
// leaves that key or button down in the X server: XTest keeps what its client pressed. The next
// start releases it, says so in one line, and leaves alone what the user holds on the keyboard;
// after it, what the user types comes out as typed. Under Xvfb, driven as a user does it.
#include <signal.h>

#include <cstring>
#include <optional>
#include <set>

#include <QtTest>

#include "profiles/profile_data.hpp"
#include "profiles/profile_json.hpp"

// Xlib's macros (None, Bool, ...) after Qt's headers, which use the same words.
#include "gui_x11/program_run.hpp"

#include "core/platform/x11/device_state.hpp"

#include <X11/Xutil.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using dravolin::test_support::PATIENCE_MS;
using dravolin::test_support::ProgramRun;
using dravolin::test_support::xdotool;

namespace {

// Toggle on F9, the one key or button to spam.
QByteArray profile_text(const std::string& key) {
    dravolin::ProfileData profile;
    profile.name = "Killed";
    profile.keys = {key};
    profile.hotkeys.toggle.key_name = "F9";
    return QByteArray::fromStdString(dravolin::dump_profile_json(profile.to_dict()));
}

std::optional<int> device_id(Display* display, const char* name) {
    int count = 0;
    XIDeviceInfo* devices = XIQueryDevice(display, XIAllDevices, &count);
    std::optional<int> id;
    for (int i = 0; i < count; ++i) {
        if (std::strcmp(devices[i].name, name) == 0) id = devices[i].deviceid;
    }
    XIFreeDeviceInfo(devices);
    return id;
}

// What one device holds down: keycodes, or button numbers.
std::set<unsigned> held_by(Display* display, const char* device_name) {
    auto id = device_id(display, device_name);
    if (!id) return {};
    auto held = dravolin::x11::held_by(display, static_cast<XID>(*id));
    return {held.begin(), held.end()};
}

constexpr const char* XTEST_KEYBOARD = "Virtual core XTEST keyboard";
constexpr const char* XTEST_POINTER = "Virtual core XTEST pointer";
// The display's own keyboard beside the XTest one, a slave of the core keyboard as a person's
// keyboard is.
constexpr const char* USER_KEYBOARD = "Xvfb keyboard";

// The keysym the server maps a keycode to now, uncached.
KeySym mapped_keysym(Display* display, unsigned keycode) {
    int per_keycode = 0;
    KeySym* map = XGetKeyboardMapping(display, static_cast<KeyCode>(keycode), 1, &per_keycode);
    KeySym keysym = map != nullptr ? map[0] : NoSymbol;
    if (map != nullptr) XFree(map);
    return keysym;
}

// The user's hands on the display's own keyboard.
class UserKeyboard {
  public:
    explicit UserKeyboard(Display* display) : _display(display) {
        if (auto id = device_id(display, USER_KEYBOARD)) {
            _device = XOpenDevice(display, static_cast<XID>(*id));
        }
    }
    ~UserKeyboard() {
        if (_device != nullptr) XCloseDevice(_display, _device);
    }
    bool ok() const { return _device != nullptr; }
    void key(KeySym keysym, bool down) {
        XTestFakeDeviceKeyEvent(_display, _device, XKeysymToKeycode(_display, keysym),
                                down ? True : False, nullptr, 0, CurrentTime);
        XSync(_display, False);
    }
    // Lower-case letters and blanks, one tap each.
    void type(const QString& text) {
        for (QChar c : text) {
            KeySym keysym = c == ' ' ? XK_space : XK_a + (c.unicode() - 'a');
            key(keysym, true);
            QTest::qWait(10);
            key(keysym, false);
            QTest::qWait(10);
        }
    }

  private:
    Display* _display;
    XDevice* _device = nullptr;
};

}  // namespace

class KilledRunTest : public QObject {
    Q_OBJECT

  private:
    Display* _display = nullptr;
    Window _typing_window = None;

    // What this program's XTest devices hold: keycodes for a key, buttons for a button.
    std::set<unsigned> _held(bool button) const {
        return held_by(_display, button ? XTEST_POINTER : XTEST_KEYBOARD);
    }

    // Spams until the key or button is seen down, then stops the program in that press and
    // kills it. The key or button held, or nothing when no press was caught.
    // Keys held before (`ignored`) do not count.
    std::optional<unsigned> _kill_in_a_press(ProgramRun& run, bool button,
                                             const std::set<unsigned>& ignored) {
        const auto pid = static_cast<pid_t>(run.process().processId());
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < PATIENCE_MS) {
            std::set<unsigned> held = _held(button);
            for (unsigned key : ignored) held.erase(key);
            if (held.empty()) {
                QTest::qWait(1);
                continue;
            }
            ::kill(pid, SIGSTOP);
            // A release the program sent before it stopped reaches the server first.
            QTest::qWait(100);
            if (_held(button).count(*held.begin())) {
                ::kill(pid, SIGKILL);
                run.wait_for_exit();
                return *held.begin();
            }
            ::kill(pid, SIGCONT);
        }
        return std::nullopt;
    }

    // What typing `text` on the user's keyboard puts into a window of the test.
    QString _typed(UserKeyboard& keyboard, const QString& text) {
        XSetInputFocus(_display, _typing_window, RevertToParent, CurrentTime);
        XSync(_display, False);
        while (XPending(_display) > 0) {
            XEvent event;
            XNextEvent(_display, &event);
        }
        keyboard.type(text);
        QString typed;
        QElapsedTimer timer;
        timer.start();
        while (typed.size() < text.size() && timer.elapsed() < PATIENCE_MS) {
            if (XPending(_display) == 0) {
                QTest::qWait(10);
                continue;
            }
            XEvent event;
            XNextEvent(_display, &event);
            if (event.type != KeyPress) continue;
            char buffer[8] = {};
            int length = XLookupString(&event.xkey, buffer, sizeof buffer, nullptr, nullptr);
            typed += QString::fromLatin1(buffer, length);
        }
        return typed;
    }

  private slots:
    void initTestCase() {
        _display = XOpenDisplay(nullptr);
        QVERIFY2(_display != nullptr, "no X display");
        _typing_window =
            XCreateSimpleWindow(_display, DefaultRootWindow(_display), 0, 0, 400, 300, 0, 0, 0);
        XSelectInput(_display, _typing_window, KeyPressMask);
        XMapWindow(_display, _typing_window);
        XSync(_display, False);
        QVERIFY(QTest::qWaitFor(
            [&] {
                XWindowAttributes attributes;
                return XGetWindowAttributes(_display, _typing_window, &attributes) &&
                       attributes.map_state == IsViewable;
            },
            PATIENCE_MS));
        // Keep the pointer off the program's window: what it clicks goes to the root.
        xdotool({"mousemove", "1270", "1010"});
    }

    void cleanupTestCase() {
        if (_display != nullptr) XCloseDisplay(_display);
    }

    void the_next_start_releases_what_a_killed_run_held_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("button");
        QTest::addColumn<QString>("named");
        QTest::addColumn<bool>("spare");
        // Shift held would turn what the user types into capitals.
        QTest::newRow("shift") << "shift" << false << "shift" << false;
        QTest::newRow("mouse_left") << "mouse_left" << true << "mouse_left" << false;
        // A character the keymap lacks is pressed on a spare keycode bound for the press.
        QTest::newRow("a character off the keymap")
            << QString::fromUtf8("é") << false << QString::fromUtf8("é") << true;
    }

    void the_next_start_releases_what_a_killed_run_held() {
        QFETCH(QString, key);
        QFETCH(bool, button);
        QFETCH(QString, named);
        QFETCH(bool, spare);
        std::set<unsigned> ignored = _held(button);
        ignored.insert(XKeysymToKeycode(_display, XK_F9));  // the toggle, pressed through XTest

        ProgramRun killed({{"Killed.json", profile_text(key.toStdString())}});
        QVERIFY(killed.start(_display));
        xdotool({"key", "F9"});
        QVERIFY(QTest::qWaitFor(
            [&] { return killed.output().contains("[Spammer] Started spamming"); }, PATIENCE_MS));
        std::optional<unsigned> held = _kill_in_a_press(killed, button, ignored);
        QVERIFY2(held,
                 "no press of the profile's key was caught; the program said:\n" + killed.output());
        QVERIFY(_held(button).count(*held));
        if (spare) QCOMPARE(mapped_keysym(_display, *held), static_cast<KeySym>(XK_eacute));

        // Meanwhile the user holds Ctrl on the keyboard.
        UserKeyboard keyboard(_display);
        QVERIFY(keyboard.ok());
        const unsigned ctrl = XKeysymToKeycode(_display, XK_Control_L);
        keyboard.key(XK_Control_L, true);
        QCOMPARE(held_by(_display, USER_KEYBOARD), std::set<unsigned>{ctrl});

        ProgramRun next({{"Killed.json", profile_text(key.toStdString())}});
        next.environment().insert("XDG_RUNTIME_DIR", killed.runtime_folder());
        QVERIFY(next.start(_display));
        QVERIFY(next.output().contains(
            "\n[InputHandler] Released what an ended run held: " + named.toUtf8() + "\n"));
        QVERIFY(_held(false).empty());
        QVERIFY(_held(true).empty());
        QCOMPARE(held_by(_display, USER_KEYBOARD), std::set<unsigned>{ctrl});
        if (spare) {
            // The spare keycode's binding went with the press.
            QCOMPARE(mapped_keysym(_display, *held), static_cast<KeySym>(NoSymbol));
        }
        keyboard.key(XK_Control_L, false);

        QCOMPARE(_typed(keyboard, "hello world"), QString("hello world"));

        dravolin::test_support::send_delete_window(_display, *next.window());
        QVERIFY(next.wait_for_exit());
        QVERIFY(next.exited_cleanly());
    }

    // A start after a run that ended cleanly finds nothing to release and says nothing of it.
    void a_start_after_a_clean_end_releases_nothing() {
        ProgramRun first({{"Killed.json", profile_text("shift")}});
        QVERIFY(first.start(_display));
        dravolin::test_support::send_delete_window(_display, *first.window());
        QVERIFY(first.wait_for_exit());

        ProgramRun next({{"Killed.json", profile_text("shift")}});
        next.environment().insert("XDG_RUNTIME_DIR", first.runtime_folder());
        QVERIFY(next.start(_display));
        QVERIFY(!next.output().contains("Released"));
        dravolin::test_support::send_delete_window(_display, *next.window());
        QVERIFY(next.wait_for_exit());
    }
};

QTEST_GUILESS_MAIN(KilledRunTest)
#include "killed_run_test.moc"
