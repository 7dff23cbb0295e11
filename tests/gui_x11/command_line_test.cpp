// The command line against the built program under Xvfb with a window manager (openbox), as a
// user types it in a terminal: every option acts on the running program and prints the status
// line that results. Clients that misbehave on the program's socket (junk, a megabyte without a
// line break, a hundred connections at once, connections left open) get an error line or are
// dropped, while the program goes on answering and its hotkeys go on acting.
#include <memory>
#include <vector>

#include <QLocalSocket>
#include <QProcess>
#include <QtTest>

#include "gui_x11/program_run.hpp"
#include "profiles/profile_data.hpp"
#include "profiles/profile_json.hpp"

using dravolin::test_support::active_window;
using dravolin::test_support::CommandOutcome;
using dravolin::test_support::PATIENCE_MS;
using dravolin::test_support::ProgramRun;

namespace {

// Toggle on F9, the key q, paused while no target is in front: no target windows named makes
// every window but the program's own a target.
QByteArray profile_text(const std::string& name) {
    dravolin::ProfileData profile;
    profile.name = name;
    profile.keys = {"q"};
    profile.pause_on_unfocus = true;
    profile.hotkeys.toggle.key_name = "F9";
    return QByteArray::fromStdString(dravolin::dump_profile_json(profile.to_dict()));
}

const QString BETA = QString::fromUtf8("Bêta 名前");

// A client of the program's socket that speaks no command line.
std::unique_ptr<QLocalSocket> connect_to(ProgramRun& program) {
    auto socket = std::make_unique<QLocalSocket>();
    socket->connectToServer(QDir(program.runtime_folder()).filePath("dravolin-spammer.socket"));
    if (!socket->waitForConnected(PATIENCE_MS)) return nullptr;
    return socket;
}

// Writes `bytes` and reads until the program sends a line or closes; the line, or what came.
QByteArray exchange(QLocalSocket& socket, const QByteArray& bytes) {
    socket.write(bytes);
    QByteArray answer;
    QElapsedTimer timer;
    timer.start();
    while (!answer.contains('\n') && timer.elapsed() < PATIENCE_MS) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(100) &&
            socket.state() != QLocalSocket::ConnectedState)
            break;
        answer += socket.readAll();
    }
    return answer;
}

bool closed_by_program(QLocalSocket& socket) {
    return socket.state() == QLocalSocket::UnconnectedState ||
           socket.waitForDisconnected(PATIENCE_MS);
}

}  // namespace

class CommandLineTest : public QObject {
    Q_OBJECT

  private:
    Display* _display = nullptr;
    dravolin::test_support::WindowManager _window_manager;
    Window _cover = None;

    // A window of another program takes the front and the focus, as a game would.
    void _cover_the_screen() {
        _cover =
            XCreateSimpleWindow(_display, DefaultRootWindow(_display), 0, 0, 1280, 1024, 0, 0, 0);
        XMapWindow(_display, _cover);
        XFlush(_display);
        QVERIFY(QTest::qWaitFor([&] { return active_window(_display) == _cover; }, PATIENCE_MS));
    }

    void _uncover() {
        if (_cover == None) return;
        XDestroyWindow(_display, _cover);
        XFlush(_display);
        _cover = None;
    }

    void _expect(ProgramRun& program, const QStringList& arguments,
                 const CommandOutcome& expected) {
        const CommandOutcome outcome =
            dravolin::test_support::run_command_line(program.environment(), arguments);
        const QByteArray what = arguments.join(' ').toUtf8();
        QVERIFY2(outcome.out == expected.out, what + ": " + outcome.out.toUtf8());
        QVERIFY2(outcome.err == expected.err, what + ": " + outcome.err.toUtf8());
        QVERIFY2(outcome.status == expected.status, what);
    }

  private slots:
    void initTestCase() {
        _display = XOpenDisplay(nullptr);
        QVERIFY2(_display != nullptr, "no X display");
        QVERIFY2(_window_manager.start(_display), "openbox did not start");
    }

    void cleanup() { _uncover(); }

    void cleanupTestCase() {
        if (_display != nullptr) XCloseDisplay(_display);
    }

    // One option after another, each with the status line it prints, its error line and its
    // exit status; between them the state stays as the last one left it.
    void every_option_acts_on_the_running_program() {
        ProgramRun program({{"Alpha.json", profile_text("Alpha")},
                            {"Beta.json", profile_text(BETA.toStdString())}});
        QVERIFY(program.start(_display));
        const Window window = *program.window();
        _cover_the_screen();

        struct Step {
            QStringList arguments;
            CommandOutcome expected;
        };
        const std::vector<Step> with_a_target_in_front = {
            {{"--status"}, {0, "Status: Stopped\n", ""}},
            {{"--start"}, {0, "Status: Running (every window: no target set)\n", ""}},
            {{"--status"}, {0, "Status: Running (every window: no target set)\n", ""}},
            {{"--toggle"}, {0, "Status: Stopped\n", ""}},
            {{"--toggle"}, {0, "Status: Running (every window: no target set)\n", ""}},
            {{"--stop"}, {0, "Status: Stopped\n", ""}},
            {{"--stop"}, {0, "Status: Stopped\n", ""}},
            {{"--profile", BETA}, {0, "Status: Stopped\n", ""}},
            {{"--profile", "Gamma"}, {1, "", "Error: no profile named \"Gamma\"\n"}},
        };
        for (const Step& step : with_a_target_in_front) {
            _expect(program, step.arguments, step.expected);
            if (QTest::currentTestFailed()) return;
        }
        QVERIFY(QTest::qWaitFor(
            [&] {
                return program.output().contains("[ConfigManager] Loaded profile: " +
                                                 BETA.toUtf8());
            },
            PATIENCE_MS));
        QCOMPARE(program.output().count("[Spammer] Started spamming"), 2);

        _expect(program, {"--show"}, {0, "Status: Stopped\n", ""});
        QVERIFY(QTest::qWaitFor([&] { return active_window(_display) == window; }, PATIENCE_MS));
        // Its own window in front: the run starts and waits.
        _expect(program, {"--start"}, {0, "Status: Paused (this window is in front)\n", ""});

        _expect(program, {"--quit"}, {0, "Status: Stopped (program closed)\n", ""});
        QVERIFY(program.wait_for_exit());
        QVERIFY(program.exited_cleanly());
        QVERIFY(program.output().contains("[HotkeyCaptureManager] Listeners stopped"));
        _expect(program, {"--status"}, {3, "", "DRAVOLIN SPAMMER is not running.\n"});
    }

    // Twenty toggles at once, more than the program takes at a time (a shortcut pressed again
    // and again, a script in a loop): the clients it cannot take now ask again, and every one
    // that reports done was carried out, so the engine starts and stops once per such client.
    void twenty_toggles_at_once_are_all_carried_out() {
        ProgramRun program({{"Alpha.json", profile_text("Alpha")}});
        QVERIFY(program.start(_display));
        _cover_the_screen();

        std::vector<std::unique_ptr<QProcess>> clients;
        for (int i = 0; i < 20; ++i) {
            auto client = std::make_unique<QProcess>();
            client->setProcessEnvironment(program.environment());
            client->start(DRAVOLIN_SPAMMER_PATH, {"--toggle"});
            clients.push_back(std::move(client));
        }
        int done = 0;
        for (auto& client : clients) {
            QVERIFY(client->waitForFinished(PATIENCE_MS));
            const QByteArray out = client->readAllStandardOutput();
            const QByteArray err = client->readAllStandardError();
            QVERIFY2(client->exitCode() == 0 && out.startsWith("Status: ") && err.isEmpty(),
                     out + err);
            ++done;
        }
        QCOMPARE(done, 20);
        const auto changes = [&] {
            return program.output().count("[Spammer] Started spamming") +
                   program.output().count("[Spammer] Stopped");
        };
        QVERIFY(QTest::qWaitFor([&] { return changes() == 20; }, PATIENCE_MS));
        QTest::qWait(300);
        QCOMPARE(changes(), 20);
        _expect(program, {"--status"}, {0, "Status: Stopped\n", ""});

        _expect(program, {"--quit"}, {0, "Status: Stopped (program closed)\n", ""});
        QVERIFY(program.wait_for_exit());
        QVERIFY(program.exited_cleanly());
    }

    void misbehaving_clients_are_shrugged_off() {
        ProgramRun program({{"Alpha.json", profile_text("Alpha")}});
        QVERIFY(program.start(_display));
        _cover_the_screen();

        // A line that is no request, and one that is, on the wire.
        for (const auto& [line, answer] : std::vector<std::pair<QByteArray, QByteArray>>{
                 {"hello\n", "error not a request"}, {"status\n", "ok Status: Stopped\n"}}) {
            auto socket = connect_to(program);
            QVERIFY(socket);
            QVERIFY2(exchange(*socket, line).startsWith(answer), line);
        }

        // A megabyte without a line break: an error line, read from the first kilobyte.
        {
            auto socket = connect_to(program);
            QVERIFY(socket);
            QVERIFY(exchange(*socket, QByteArray(1024 * 1024, 'x')).startsWith("error "));
            QVERIFY(closed_by_program(*socket));
        }

        // A hundred connections at once, some with half a line, left open: the program drops
        // them, and meanwhile a hotkey still reaches the engine through the window.
        std::vector<std::unique_ptr<QLocalSocket>> crowd;
        for (int i = 0; i < 100; ++i) {
            auto socket = std::make_unique<QLocalSocket>();
            socket->connectToServer(
                QDir(program.runtime_folder()).filePath("dravolin-spammer.socket"));
            crowd.push_back(std::move(socket));
        }
        for (std::size_t i = 0; i < crowd.size(); ++i) {
            if (crowd[i]->waitForConnected(PATIENCE_MS) && i % 2 == 0) crowd[i]->write("sta");
            crowd[i]->flush();
        }
        QCOMPARE(QProcess::execute("xdotool", {"key", "F9"}), 0);
        QVERIFY(QTest::qWaitFor(
            [&] { return program.output().contains("[Spammer] Started spamming"); }, PATIENCE_MS));
        for (auto& socket : crowd) QVERIFY(closed_by_program(*socket));

        // An answer the client never reads, on a connection it never closes.
        auto silent = connect_to(program);
        QVERIFY(silent);
        silent->write("status\n");
        silent->flush();
        QVERIFY(closed_by_program(*silent));

        // A request written by a client that hangs up at once is still carried out.
        {
            auto hasty = connect_to(program);
            QVERIFY(hasty);
            hasty->write("stop\n");
            hasty->flush();
        }
        QVERIFY(QTest::qWaitFor([&] { return program.output().contains("[Spammer] Stopped"); },
                                PATIENCE_MS));

        QCOMPARE(program.process().state(), QProcess::Running);
        _expect(program, {"--status"}, {0, "Status: Stopped\n", ""});
        _expect(program, {"--quit"}, {0, "Status: Stopped (program closed)\n", ""});
        QVERIFY(program.wait_for_exit());
        QVERIFY(program.exited_cleanly());
    }
};

QTEST_GUILESS_MAIN(CommandLineTest)
#include "command_line_test.moc"
