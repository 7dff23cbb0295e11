// Starting the built program while it runs, under Xvfb with a window manager (openbox), as a
// user does it: the second start shows the first window and ends; the first one's hotkeys still
// act once per press. A run killed outright leaves its lock behind, and the next start takes it.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "app/single_instance.hpp"
#include "gui_x11/program_run.hpp"
#include "profiles/profile_data.hpp"
#include "profiles/profile_json.hpp"

#include <X11/Xatom.h>

using dravolin::test_support::active_window;
using dravolin::test_support::PATIENCE_MS;
using dravolin::test_support::ProgramRun;

namespace {

// Toggle on F9, the key q; a start and a stop show in the program's log.
QByteArray profile_text() {
    dravolin::ProfileData profile;
    profile.name = "Single";
    profile.keys = {"q"};
    profile.hotkeys.toggle.key_name = "F9";
    return QByteArray::fromStdString(dravolin::dump_profile_json(profile.to_dict()));
}

}  // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT

  private:
    Display* _display = nullptr;
    dravolin::test_support::WindowManager _window_manager;
    const QByteArray _profile = profile_text();

  private slots:
    void initTestCase() {
        _display = XOpenDisplay(nullptr);
        QVERIFY2(_display != nullptr, "no X display");
        QVERIFY2(_window_manager.start(_display), "openbox did not start");
    }

    void cleanupTestCase() {
        if (_display != nullptr) XCloseDisplay(_display);
    }

    void a_second_start_shows_the_first_window_and_ends() {
        ProgramRun first({{"Single.json", _profile}});
        QVERIFY(first.start(_display));
        Window first_window = *first.window();

        // Another window takes the front and the focus.
        Window cover =
            XCreateSimpleWindow(_display, DefaultRootWindow(_display), 0, 0, 1280, 1024, 0, 0, 0);
        XMapWindow(_display, cover);
        XFlush(_display);
        QVERIFY(QTest::qWaitFor([&] { return active_window(_display) == cover; }, PATIENCE_MS));

        ProgramRun second;
        second.environment().insert("XDG_RUNTIME_DIR", first.runtime_folder());
        QElapsedTimer timer;
        timer.start();
        second.launch();
        QVERIFY(second.wait_for_exit());
        qInfo("the second start ended after %lld ms", static_cast<long long>(timer.elapsed()));
        QVERIFY(second.exited_cleanly());
        QVERIFY(second.output().endsWith("\n[SpammerApp] Already running; showing its window\n"));
        // It ended before its listeners or its profile store existed.
        QVERIFY(!second.output().contains("[HotkeyCaptureManager]"));
        QVERIFY(!second.output().contains("[ConfigManager]"));
        QCOMPARE(second.profile_files(), QStringList());

        QVERIFY(
            QTest::qWaitFor([&] { return active_window(_display) == first_window; }, PATIENCE_MS));
        XDestroyWindow(_display, cover);
        XFlush(_display);

        // One press, one start: no second set of listeners took it too.
        QVERIFY(QProcess::execute("xdotool", {"key", "F9"}) == 0);
        QVERIFY(QTest::qWaitFor(
            [&] { return first.output().contains("[Spammer] Started spamming"); }, PATIENCE_MS));
        QTest::qWait(500);
        QCOMPARE(first.output().count("[Spammer] Started spamming"), 1);
        QVERIFY(!first.output().contains("[Spammer] Stopped"));

        dravolin::test_support::send_delete_window(_display, first_window);
        QVERIFY(first.wait_for_exit());
        QVERIFY(first.exited_cleanly());
    }

    void a_lock_left_by_a_killed_run_is_taken_over() {
        ProgramRun killed({{"Single.json", _profile}});
        QVERIFY(killed.start(_display));
        QCOMPARE(::kill(static_cast<pid_t>(killed.process().processId()), SIGKILL), 0);
        QVERIFY(killed.wait_for_exit());
        QVERIFY(QDir(killed.runtime_folder()).exists("dravolin-spammer.lock"));

        ProgramRun next({{"Single.json", _profile}});
        next.environment().insert("XDG_RUNTIME_DIR", killed.runtime_folder());
        QVERIFY(next.start(_display));
        QVERIFY(!next.output().contains("Already running"));

        // And it is the one a later start finds.
        ProgramRun later;
        later.environment().insert("XDG_RUNTIME_DIR", killed.runtime_folder());
        later.launch();
        QVERIFY(later.wait_for_exit());
        QVERIFY(later.output().endsWith("\n[SpammerApp] Already running; showing its window\n"));

        dravolin::test_support::send_delete_window(_display, *next.window());
        QVERIFY(next.wait_for_exit());
        QVERIFY(next.exited_cleanly());
        // A clean end leaves no lock.
        QVERIFY(!QDir(killed.runtime_folder()).exists("dravolin-spammer.lock"));
    }

    // A runtime folder that cannot be written (read-only here, which holds for root too): the
    // lock goes to a private folder of the user's in the temporary folder, where a second start
    // finds the first.
    void a_runtime_folder_that_cannot_be_written_still_lets_one_copy_run() {
        QTemporaryDir runtime;
        QTemporaryDir temporary;
        if (QProcess::execute(
                "mount", {"-t", "tmpfs", "-o", "ro,mode=0700", "tmpfs", runtime.path()}) != 0) {
            QSKIP("making a folder read-only takes root (mount)");
        }
        struct Unmount {
            QString path;
            ~Unmount() { QProcess::execute("umount", {path}); }
        } unmount{runtime.path()};
        auto place = [&](ProgramRun& run) {
            run.environment().insert("XDG_RUNTIME_DIR", runtime.path());
            run.environment().insert("TMPDIR", temporary.path());
        };

        ProgramRun first({{"Single.json", _profile}});
        place(first);
        QVERIFY(first.start(_display));
        ProgramRun second;
        place(second);
        second.launch();
        QVERIFY(second.wait_for_exit());
        QVERIFY(second.exited_cleanly());
        QVERIFY(second.output().endsWith("\n[SpammerApp] Already running; showing its window\n"));
        QVERIFY(!second.output().contains("[HotkeyCaptureManager]"));
        // The command line, which takes no lock, finds it there too.
        const auto status =
            dravolin::test_support::run_command_line(second.environment(), {"--status"});
        QCOMPARE(status.out, QString("Status: Stopped\n"));
        QCOMPARE(status.status, 0);

        const QString fallback =
            QDir(temporary.path()).filePath("dravolin-spammer-" + QString::number(::geteuid()));
        struct stat info {};
        QCOMPARE(::lstat(QFile::encodeName(fallback).constData(), &info), 0);
        QVERIFY(S_ISDIR(info.st_mode));
        QCOMPARE(info.st_mode & 0777, 0700u);
        QVERIFY(QDir(fallback).exists("dravolin-spammer.lock"));

        // One press, one start.
        QVERIFY(QProcess::execute("xdotool", {"key", "F9"}) == 0);
        QVERIFY(QTest::qWaitFor(
            [&] { return first.output().contains("[Spammer] Started spamming"); }, PATIENCE_MS));
        QTest::qWait(500);
        QCOMPARE(first.output().count("[Spammer] Started spamming"), 1);
        dravolin::test_support::send_delete_window(_display, *first.window());
        QVERIFY(first.wait_for_exit());
        QVERIFY(first.exited_cleanly());
    }

    // Wine gives a program the same process id on every start: a lock left by a run killed
    // there names the next run itself, and must not make it defer to nobody.
    void a_lock_naming_this_very_process_is_taken_over() {
        QTemporaryDir folder;
        const QString path = QDir(folder.path()).filePath("dravolin-spammer.lock");
        QByteArray contents;
        {
            QLockFile left(path);
            QVERIFY(left.tryLock(0));
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            contents = file.readAll();
        }
        // The file as the killed run left it, and nobody holding it.
        QFile leftover(path);
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        leftover.write(contents);
        leftover.close();
        dravolin::app::SingleInstance instance(folder.path());
        QVERIFY(instance.claim());
        QVERIFY(QDir(folder.path()).exists("dravolin-spammer.lock"));
    }
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "single_instance_test.moc"
