// The built program under Xvfb with a window manager, driven with xdotool as a user drives it:
// Delete asks before a file goes, an edit is asked about before a pick or the close box drops
// it, a signal drops it without a question, and the profile shown follows its file when a
// script rewrites it. An XInput2 recorder sees the keys the program presses.
#include <signal.h>

#include <optional>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include "gui/theme/theme.hpp"
#include "profiles/profile_data.hpp"
#include "profiles/profile_json.hpp"

// Xlib's macros (None, Bool, ...) after Qt's headers, which use the same words.
#include "gui_x11/program_run.hpp"

#include <X11/Xutil.h>
#include <X11/keysym.h>

using dravolin::test_support::PATIENCE_MS;
using dravolin::test_support::ProgramRun;
using dravolin::test_support::RawEventRecorder;
using dravolin::test_support::WindowManager;
using dravolin::test_support::xdotool;

namespace {

// Toggle on F9, the given keys; in the store's file layout.
QByteArray profile_text(const std::string& name, std::vector<std::string> keys) {
    dravolin::ProfileData profile;
    profile.name = name;
    profile.keys = std::move(keys);
    profile.hotkeys.toggle.key_name = "F9";
    return QByteArray::fromStdString(dravolin::dump_profile_json(profile.to_dict()));
}

// The window whose title is `title` exactly, as the window manager lists it; nothing when
// there is none.
std::optional<QString> window_named(const QString& title) {
    QProcess search;
    search.start("xdotool", {"search", "--onlyvisible", "--name", "^" + title + "$"});
    search.waitForFinished(PATIENCE_MS);
    const QString found = QString::fromUtf8(search.readAllStandardOutput()).trimmed();
    if (search.exitCode() != 0 || found.isEmpty()) return std::nullopt;
    return found.split('\n').first();
}

bool wait_for_window(const QString& title) {
    return QTest::qWaitFor([&] { return window_named(title).has_value(); }, PATIENCE_MS);
}

QString window_title(Window window) {
    QProcess name;
    name.start("xdotool", {"getwindowname", QString::number(window)});
    name.waitForFinished(PATIENCE_MS);
    return QString::fromUtf8(name.readAllStandardOutput()).trimmed();
}

}  // namespace

class UnsavedChangesX11Test : public QObject {
    Q_OBJECT

  private:
    RawEventRecorder* _recorder = nullptr;
    Display* _display = nullptr;
    WindowManager _window_manager;

    // A point inside the first button filled with the theme colour, found in the window's
    // picture as a user finds it by its look, in screen coordinates.
    std::optional<QPoint> _button_point(Window window, const char* fill, int width) {
        const QColor colour(QString::fromStdString(dravolin::gui::color(fill)));
        const auto point = dravolin::test_support::coloured_run_point(
            _display, window, colour.rgb() & 0xffffff, width);
        if (!point) return std::nullopt;
        return QPoint(point->x, point->y);
    }

    static void _click(const QPoint& point) {
        xdotool(
            {"mousemove", QString::number(point.x()), QString::number(point.y()), "click", "1"});
    }

    // The program started with Alpha (keys q) and Beta (keys w), its window in front.
    bool _start(ProgramRun& run) {
        if (!run.start(_display)) return false;
        QTest::qWait(300);  // drawn
        xdotool({"windowactivate", "--sync", QString::number(*run.window())});
        return true;
    }

    // Adds the key "z" with the keyboard: Tab from the window's rest to the key entry (past
    // the four hotkey slots and three switches), type, Return.
    static void _add_key_z() {
        for (int i = 0; i < 8; ++i) xdotool({"key", "Tab"});
        xdotool({"type", "z"});
        xdotool({"key", "Return"});
    }

    std::size_t _presses_of(KeySym key) const {
        const unsigned code = XKeysymToKeycode(_display, key);
        std::size_t count = 0;
        for (const auto& event : _recorder->events()) {
            if (!event.is_button && event.press && event.detail == code) ++count;
        }
        return count;
    }

  private slots:
    void initTestCase() {
        _recorder = new RawEventRecorder;
        QVERIFY2(_recorder->ok(), "no X display with XInput2");
        _display = _recorder->display();
        QVERIFY(_window_manager.start(_display));
    }

    void cleanupTestCase() { delete _recorder; }

    // Delete asks first; Escape answers No, and the file stays.
    void delete_then_escape_leaves_the_file() {
        ProgramRun run({{"Alpha.json", profile_text("Alpha", {"q"})},
                        {"Beta.json", profile_text("Beta", {"w"})}});
        QTemporaryDir data;
        run.environment().insert("XDG_DATA_HOME", data.path());  // the trash, should it go
        QVERIFY(_start(run));
        const auto files = run.profile_snapshot();
        const auto remove = _button_point(*run.window(), "accent_red", 40);
        QVERIFY2(remove, "no Delete button in the window's picture");

        _click(*remove);
        QVERIFY2(wait_for_window("Delete profile"), "no question before the delete");
        xdotool({"key", "Escape"});
        QVERIFY(QTest::qWaitFor([] { return !window_named("Delete profile"); }, PATIENCE_MS));
        QTest::qWait(300);
        QCOMPARE(run.profile_snapshot(), files);

        dravolin::test_support::send_delete_window(_display, *run.window());
        QVERIFY(run.wait_for_exit());  // nothing changed: nothing asked
        QVERIFY(run.exited_cleanly());
    }

    // A key added, then another profile picked: the window asks first, and Escape keeps the
    // edit on screen. The close box asks too; a signal then ends the program without waiting
    // for the answer, writes nothing and says what it dropped.
    void an_edit_then_a_pick_asks_and_a_signal_drops_it() {
        ProgramRun run({{"Alpha.json", profile_text("Alpha", {"q"})},
                        {"Beta.json", profile_text("Beta", {"w"})}});
        QVERIFY(_start(run));
        const auto files = run.profile_snapshot();
        QCOMPARE(window_title(*run.window()), QString("DRAVOLIN SPAMMER"));
        _add_key_z();
        QVERIFY(QTest::qWaitFor(
            [&] { return window_title(*run.window()) == "*Alpha \u2014 DRAVOLIN SPAMMER"; },
            PATIENCE_MS));

        // The drop-down lies left of Save, which lies left of Delete.
        const auto remove = _button_point(*run.window(), "accent_red", 40);
        QVERIFY2(remove, "no Delete button in the window's picture");
        _click(*remove - QPoint(170, 0));
        QTest::qWait(300);  // the list is open
        xdotool({"key", "Down", "Return"});
        QVERIFY2(wait_for_window("Unsaved changes"), "no question before the pick");
        xdotool({"key", "Escape"});
        QVERIFY(QTest::qWaitFor([] { return !window_named("Unsaved changes"); }, PATIENCE_MS));
        QCOMPARE(window_title(*run.window()), QString("*Alpha \u2014 DRAVOLIN SPAMMER"));
        QVERIFY(!run.output().contains("Loaded profile: Beta"));

        dravolin::test_support::send_delete_window(_display, *run.window());
        QVERIFY2(wait_for_window("Unsaved changes"), "no question before closing");
        QCOMPARE(run.process().state(), QProcess::Running);
        ::kill(static_cast<pid_t>(run.process().processId()), SIGTERM);
        QVERIFY(run.wait_for_exit());
        QVERIFY(run.exited_cleanly());
        QVERIFY2(run.output().contains("[SpammerApp] Unsaved changes to \"Alpha\" dropped"),
                 run.output().constData());
        QCOMPARE(run.profile_snapshot(), files);
    }

    // A script rewrites the shown profile's file: the window loads it, and the engine spams
    // the new keys, not the old ones.
    void a_script_rewriting_the_shown_file_changes_what_is_spammed() {
        ProgramRun run({{"Alpha.json", profile_text("Alpha", {"q"})}});
        QVERIFY(_start(run));
        // Out of the way, as a player's game would put it: the engine sends nothing into the
        // program's own window.
        xdotool({"windowminimize", "--sync", QString::number(*run.window())});
        xdotool({"mousemove", "1270", "1010"});

        QElapsedTimer shown;
        {
            QFile file(run.profile_path("Alpha.json"));
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(profile_text("Alpha", {"w"}));
        }
        shown.start();
        QVERIFY(QTest::qWaitFor(
            [&] { return run.output().count("[ConfigManager] Loaded profile: Alpha") == 2; },
            PATIENCE_MS));
        qInfo("the rewritten file was loaded after %lld ms", shown.elapsed());

        _recorder->clear();
        xdotool({"key", "F9"});
        QVERIFY(QTest::qWaitFor([&] { return _presses_of(XK_w) >= 4; }, PATIENCE_MS));
        xdotool({"key", "F9"});
        QCOMPARE(_presses_of(XK_q), std::size_t(0));

        dravolin::test_support::send_delete_window(_display, *run.window());
        QVERIFY(run.wait_for_exit());
        QVERIFY(run.exited_cleanly());
    }
};

QTEST_MAIN(UnsavedChangesX11Test)
#include "unsaved_changes_x11_test.moc"
