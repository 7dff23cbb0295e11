// Save through the built program under Xvfb with openbox, clicked with xdotool as a user clicks:
// a profile its user made read-only is refused with the reason in a message box and stays as it
// was, mode and all; a profile that is a link to a shared file stays a link, and the shared file
// gets the save and keeps its mode.
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

#include <QColor>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "gui/theme/theme.hpp"
#include "profiles/profile_data.hpp"
#include "profiles/profile_json.hpp"

// Xlib's macros (None, Bool, ...) after Qt's headers, which use the same words.
#include "gui_x11/program_run.hpp"

#include <X11/Xutil.h>

using dravolin::test_support::PATIENCE_MS;
using dravolin::test_support::ProgramRun;
using dravolin::test_support::WindowManager;
using dravolin::test_support::xdotool;
namespace fs = std::filesystem;

namespace {

// Written compactly, not in the program's layout: a file the program saved reads otherwise.
QByteArray compact_profile(const std::string& name) {
    dravolin::ProfileData profile;
    profile.name = name;
    profile.keys = {"q"};
    return QByteArray::fromStdString(profile.to_dict().dump());
}

QByteArray read_all(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

fs::perms mode_of(const fs::path& file) {
    return fs::status(file).permissions() & fs::perms::all;
}

// Whether a top-level window titled exactly `title` is mapped.
bool window_titled(const QString& title) {
    return QProcess::execute("xdotool", {"search", "--onlyvisible", "--name", "^" + title + "$"}) ==
           0;
}

}  // namespace

class ProfileSaveX11Test : public QObject {
    Q_OBJECT

    Display* _display = nullptr;
    WindowManager _window_manager;

    // The colour of one pixel of the window as it shows now.
    QString _colour_at(Window window, QPoint inside) {
        XImage* image =
            XGetImage(_display, window, inside.x(), inside.y(), 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr) return {};
        const unsigned long pixel = XGetPixel(image, 0, 0) & 0xffffff;
        XDestroyImage(image);
        return QColor::fromRgb(static_cast<QRgb>(pixel)).name();
    }

    // Save, where a person finds it at the window's first size: right of the drop-down in the
    // profiles panel, in the primary buttons' gold. The colour is awaited first (the window
    // paints a moment after it maps), so that a moved button fails here rather than clicking
    // something else.
    void _click_save(Window window) {
        const QPoint inside(602, 142);
        const QString gold =
            QColor(QString::fromStdString(dravolin::gui::color("accent_orange"))).name();
        QTRY_COMPARE_WITH_TIMEOUT(_colour_at(window, inside), gold, PATIENCE_MS);
        Window child = None;
        int x = 0, y = 0;
        XTranslateCoordinates(_display, window, DefaultRootWindow(_display), inside.x(), inside.y(),
                              &x, &y, &child);
        xdotool({"mousemove", QString::number(x), QString::number(y), "click", "1"});
        xdotool({"mousemove", "1270", "1010"});
    }

    void _close(ProgramRun& run) {
        dravolin::test_support::send_delete_window(_display, *run.window());
        QVERIFY(run.wait_for_exit());
        QVERIFY(run.exited_cleanly());
    }

  private slots:
    void initTestCase() {
        _display = XOpenDisplay(nullptr);
        QVERIFY2(_display != nullptr, "no X display");
        QVERIFY2(_window_manager.start(_display), "openbox could not start");
    }

    void cleanupTestCase() { XCloseDisplay(_display); }

    void a_read_only_profile_is_refused_and_stays_read_only() {
        ProgramRun run({{"Locked.json", compact_profile("Locked")}});
        const fs::path file = run.profile_path("Locked.json").toStdString();
        fs::permissions(file,
                        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        const QByteArray before = read_all(run.profile_path("Locked.json"));
        QVERIFY(run.start(_display));
        QVERIFY(QTest::qWaitFor([&] { return run.output().contains("Loaded profile: Locked"); },
                                PATIENCE_MS));

        _click_save(*run.window());
        QVERIFY(QTest::qWaitFor([] { return window_titled("Profile not saved"); }, PATIENCE_MS));
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         return run.output().contains(
                             "[ConfigManager] Error saving profile: the file is read-only\n");
                     },
                     PATIENCE_MS),
                 run.output().constData());
        QCOMPARE(read_all(run.profile_path("Locked.json")), before);
        QCOMPARE(mode_of(file),
                 fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        QVERIFY(fs::is_regular_file(fs::symlink_status(file)));
        QCOMPARE(run.profile_files(), QStringList{"Locked.json"});  // no file left beside it

        xdotool({"key", "Return"});  // the box's OK
        QVERIFY(QTest::qWaitFor([] { return !window_titled("Profile not saved"); }, PATIENCE_MS));
        _close(run);
        fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
    }

    void a_linked_profile_stays_a_link_and_its_target_gets_the_save() {
        QTemporaryDir shared_folder;
        const fs::path shared = (shared_folder.path() + "/Team.json").toStdString();
        QFile target(QString::fromStdString(shared.string()));
        QVERIFY(target.open(QIODevice::WriteOnly));
        target.write(compact_profile("Team"));
        target.close();
        fs::permissions(shared, fs::perms::owner_read | fs::perms::owner_write);

        ProgramRun run;
        const fs::path link = run.profile_path("Team.json").toStdString();
        fs::create_symlink(shared, link);
        QVERIFY(run.start(_display));
        QVERIFY(QTest::qWaitFor([&] { return run.output().contains("Loaded profile: Team"); },
                                PATIENCE_MS));

        _click_save(*run.window());
        QVERIFY(QTest::qWaitFor(
            [&] { return run.output().contains("[ConfigManager] Saved profile: Team\n"); },
            PATIENCE_MS));
        QVERIFY(fs::is_symlink(link));
        QCOMPARE(fs::read_symlink(link), shared);
        const QByteArray saved = read_all(QString::fromStdString(shared.string()));
        QVERIFY2(saved.startsWith("{\n  \"name\": \"Team\",\n  \"keys\": [\n    \"q\"\n  ],"),
                 saved.constData());
        QCOMPARE(mode_of(shared), fs::perms::owner_read | fs::perms::owner_write);
        QCOMPARE(QDir(shared_folder.path()).entryList(QDir::Files), QStringList{"Team.json"});
        _close(run);
    }
};

QTEST_GUILESS_MAIN(ProfileSaveX11Test)
#include "profile_save_x11_test.moc"
