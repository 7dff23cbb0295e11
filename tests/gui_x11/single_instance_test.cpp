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

// Another user's lock and socket in the given folders: the lock names the planting process,
// alive and by its running name, and the socket (mode 0777) takes every connection, prints
// "heard" and the line it got and answers as the program would. The planter runs as the other
// user from the start (`make`: it also makes the folders, mode 0777), or binds as root and
// listens as the other user, whose credentials the socket then carries. A client that connects
// and says nothing is not heard.
const char* const PLANTER = R"(
import os, select, socket, sys
user, make, folders = int(sys.argv[1]), sys.argv[2] == "make", sys.argv[3:]
servers = []
for folder in folders:
    if make:
        os.mkdir(folder)
        os.chmod(folder, 0o777)
    with open(os.path.join(folder, "dravolin-spammer.lock"), "w") as lock:
        # Named as the process runs, so that the lock does not look stale.
        name = os.path.basename(os.readlink("/proc/self/exe"))
        lock.write("%d\n%s\n%s\n" % (os.getpid(), name, socket.gethostname()))
    server = socket.socket(socket.AF_UNIX)
    path = os.path.join(folder, "dravolin-spammer.socket")
    server.bind(path)
    os.chmod(path, 0o777)
    servers.append(server)
if os.geteuid() != user:
    os.setgid(user)
    os.setuid(user)
for server in servers:
    server.listen(8)
print("planted", flush=True)
while True:
    for server in select.select(servers, [], [])[0]:
        client = server.accept()[0]
        client.settimeout(2)
        try:
            told = client.recv(1024)
            if told:
                print("heard", told, flush=True)
                client.sendall(b"ok Status: Stopped\n")
        except OSError:
            pass
        client.close()
)";

// Another user's id, free on a test machine.
constexpr int OTHER_USER = 4242;

class Planter {
  public:
    ~Planter() {
        _process.kill();
        _process.waitForFinished();
    }
    // `as_other_user`: from the start (setpriv), with the folders made; else it starts as root.
    bool plant(const QStringList& folders, bool as_other_user) {
        const QStringList arguments = QStringList{"-c", PLANTER, QString::number(OTHER_USER),
                                                  as_other_user ? "make" : "in-place"} +
                                      folders;
        if (as_other_user) {
            const QString id = QString::number(OTHER_USER);
            _process.start("setpriv",
                           QStringList{"--reuid=" + id, "--regid=" + id, "--clear-groups", PYTHON} +
                               arguments);
        } else {
            _process.start(PYTHON, arguments);
        }
        return _process.waitForStarted(PATIENCE_MS) &&
               QTest::qWaitFor([&] { return output().contains("planted\n"); }, PATIENCE_MS);
    }
    // What its sockets were told.
    QByteArray heard() { return output().mid(output().indexOf("planted\n") + 8); }

    static constexpr const char* PYTHON = "/usr/bin/python3";

  private:
    const QByteArray& output() {
        _output += _process.readAllStandardOutput();
        return _output;
    }
    QProcess _process;
    QByteArray _output;
};

// The program's resident memory, from /proc.
double resident_mb(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ')[0].toDouble() / 1024;
    }
    return 0;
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

    // A profile of twenty thousand keys (a file a script wrote), the first in the folder: the
    // window opens with it at once, the command line gets its answer, a signal ends it, and the
    // file is as it was.
    void a_profile_of_twenty_thousand_keys_opens_answers_and_ends_at_once() {
        dravolin::ProfileData profile;
        profile.name = "Aaa long";
        profile.keys.assign(20000, "a");
        ProgramRun program({{"Aaa long.json", QByteArray::fromStdString(
                                                  dravolin::dump_profile_json(profile.to_dict()))},
                            {"Single.json", _profile}});
        const auto files = program.profile_snapshot();
        QElapsedTimer timer;
        timer.start();
        QVERIFY(program.start(_display));
        const auto status =
            dravolin::test_support::run_command_line(program.environment(), {"--status"});
        const qint64 answered_ms = timer.elapsed();
        QCOMPARE(status.out, QString("Status: Stopped\n"));
        const double memory_mb = resident_mb(program.process().processId());
        qInfo("window up and --status answered after %lld ms, %.0f MB resident",
              static_cast<long long>(answered_ms), memory_mb);
        // Generous: a list built tag by tag with its Tab order took minutes and gigabytes.
        QVERIFY(answered_ms < 5000);
        QVERIFY(memory_mb < 300);

        timer.restart();
        QCOMPARE(::kill(static_cast<pid_t>(program.process().processId()), SIGTERM), 0);
        QVERIFY(program.process().waitForFinished(3000));
        qInfo("ended %lld ms after SIGTERM", static_cast<long long>(timer.elapsed()));
        QVERIFY(program.exited_cleanly());
        QCOMPARE(program.profile_snapshot(), files);
    }

    // Without a session runtime folder, in a shared temporary folder where another user made
    // the folders the program would use, with a lock of a live process and an open socket in
    // each: the program passes them over, saying so, and opens its window; neither its start nor
    // its command line tells the planted socket anything.
    void folders_planted_by_another_user_in_the_temporary_folder_are_passed_over() {
        if (::geteuid() != 0 || !QFile::exists(Planter::PYTHON))
            QSKIP("planting as another user takes root (setpriv) and python3");
        QTemporaryDir shared;
        QVERIFY(::chmod(QFile::encodeName(shared.path()).constData(), 01777) == 0);
        // Qt's own runtime folder there, and the program's private one, for root.
        const QString runtime_name = QStringLiteral("runtime-root");
        const QString planted_private = QDir(shared.path()).filePath("dravolin-spammer-0");
        Planter planter;
        QVERIFY(planter.plant({QDir(shared.path()).filePath(runtime_name), planted_private}, true));

        ProgramRun program({{"Single.json", _profile}});
        program.environment().remove("XDG_RUNTIME_DIR");
        program.environment().insert("TMPDIR", shared.path());
        QVERIFY(program.start(_display));
        QVERIFY(!program.output().contains("Already running"));
        QVERIFY2(
            program.output().contains(
                ("[SpammerApp] Not using " + planted_private + ": owned by user 4242").toUtf8()),
            program.output().constData());

        const auto stop =
            dravolin::test_support::run_command_line(program.environment(), {"--stop"});
        QVERIFY2(stop.err.contains("Not looking in " + planted_private + ": owned by user 4242."),
                 qPrintable(stop.err));
        QCOMPARE(stop.status, 3);
        QCOMPARE(planter.heard(), QByteArray());

        dravolin::test_support::send_delete_window(_display, *program.window());
        QVERIFY(program.wait_for_exit());
        QVERIFY(program.exited_cleanly());
    }

    // In the user's own runtime folder, a lock naming a live process of another user and a
    // socket that process listens on: the command line refuses to talk to it, and the program
    // takes the lock over and answers in its place.
    void a_lock_and_socket_of_another_user_in_the_runtime_folder_are_refused() {
        if (::geteuid() != 0 || !QFile::exists(Planter::PYTHON))
            QSKIP("a socket of another user's in root's folder takes root and python3");
        ProgramRun program({{"Single.json", _profile}});
        Planter planter;
        QVERIFY(planter.plant({program.runtime_folder()}, false));

        const auto refused =
            dravolin::test_support::run_command_line(program.environment(), {"--stop"});
        QCOMPARE(refused.err, QString("Error: the program's socket is held by user 4242, not by "
                                      "this user; nothing was sent.\n"));
        QCOMPARE(refused.status, 1);

        QVERIFY(program.start(_display));
        QVERIFY(program.output().contains("[SpammerApp] The lock in " +
                                          program.runtime_folder().toUtf8() + " names process "));
        const auto status =
            dravolin::test_support::run_command_line(program.environment(), {"--status"});
        QCOMPARE(status.out, QString("Status: Stopped\n"));
        QCOMPARE(planter.heard(), QByteArray());

        dravolin::test_support::send_delete_window(_display, *program.window());
        QVERIFY(program.wait_for_exit());
        QVERIFY(program.exited_cleanly());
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
