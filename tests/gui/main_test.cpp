// The entry point, run as the built program: its banner, and the error block with exit status 1
// when it cannot run on the display it is given, before any part of the window (or the profile
// store) exists. The block names the cause; none of them is a missing package. With options it is
// a command line that needs no display and prints no banner: help, version, bad usage and no
// program to ask, each on its stream with its exit status.
#include <memory>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString BANNER =
    "==================================================\n"
    "  DRAVOLIN Key Spammer\n"
    "  Press F6 to Start/Stop\n"
    "==================================================\n"
    "\n";

const QString WAYLAND_WARNING =
    "[WARNING] Wayland session: this program runs as an X11 client; its hotkeys and injected "
    "input reach X11 (XWayland) applications only.\n";

// A display number that no X server on this machine holds now: no socket, no lock file.
QString free_display() {
    for (int number = 900; number < 1000; ++number) {
        if (!QFile::exists(QString("/tmp/.X11-unix/X%1").arg(number)) &&
            !QFile::exists(QString("/tmp/.X%1-lock").arg(number))) {
            return QString(":%1").arg(number);
        }
    }
    return {};
}

// An Xvfb server of the test's own, started with the given extensions turned off; stopped with
// the object.
class Server {
  public:
    explicit Server(const QStringList& disabled_extensions) : _display(free_display()) {
        QStringList arguments{_display, "-nolisten", "tcp", "-noreset"};
        for (const QString& name : disabled_extensions) arguments << "-extension" << name;
        _process.start("Xvfb", arguments);
    }
    ~Server() {
        _process.terminate();
        _process.waitForFinished(5000);
    }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Waits until the server takes connections.
    bool ready() {
        const QString socket = "/tmp/.X11-unix/X" + _display.mid(1);
        return _process.waitForStarted(5000) &&
               QTest::qWaitFor([&] { return QFile::exists(socket); }, 10000);
    }
    QString display() const { return _display; }

  private:
    QString _display;
    QProcess _process;
};

}  // namespace

class MainTest : public QObject {
    Q_OBJECT

  private slots:
    // DISPLAY: "unset", "a display no server runs", "Xvfb without XTEST", or the value itself.
    // The expected first error line with %1 for the display.
    void a_display_it_cannot_use_is_named_as_the_cause_data() {
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("wayland_display");
        QTest::addColumn<QString>("first_error_line");
        const QString cannot_open = "ERROR: Cannot open the X display \"%1\".";
        QTest::newRow("DISPLAY unset")
            << "unset" << QString() << "ERROR: No X display: DISPLAY is not set.";
        QTest::newRow("DISPLAY unset, Wayland session without XWayland")
            << "unset"
            << "wayland-0"
            << "ERROR: No X display: DISPLAY is not set.";
        QTest::newRow("a display no server runs")
            << "a display no server runs" << QString() << cannot_open;
        QTest::newRow("DISPLAY=garbage") << "garbage" << QString() << cannot_open;
        QTest::newRow("an X server without XTest")
            << "Xvfb without XTEST" << QString()
            << "ERROR: The X display \"%1\" lacks the XTest extension.";
    }

    void a_display_it_cannot_use_is_named_as_the_cause() {
#ifdef _WIN32
        QSKIP("the Windows program has every facility built in");
#endif
        QFETCH(QString, display);
        QFETCH(QString, wayland_display);
        QFETCH(QString, first_error_line);
        std::unique_ptr<Server> server;
        if (display == "Xvfb without XTEST") {
            server = std::make_unique<Server>(QStringList{"XTEST"});
            QVERIFY2(server->ready(), "Xvfb did not start");
            display = server->display();
        } else if (display == "a display no server runs") {
            display = free_display();
            QVERIFY(!display.isEmpty());
        }
        // A copy of its own, so that a profile directory beside it would show.
        QTemporaryDir directory;
        QVERIFY(directory.isValid());
        QString program = directory.filePath("dravolin_spammer");
        QVERIFY(QFile::copy(DRAVOLIN_SPAMMER_PATH, program));

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"}) {
            environment.remove(name);
        }
        if (display != "unset") environment.insert("DISPLAY", display);
        if (!wayland_display.isEmpty()) environment.insert("WAYLAND_DISPLAY", wayland_display);
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(program, {});
        QVERIFY(process.waitForFinished(30000));

        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        const QString output = QString::fromUtf8(process.readAllStandardOutput());
        const QString before = BANNER + (wayland_display.isEmpty() ? QString() : WAYLAND_WARNING);
        QVERIFY2(output.startsWith(before), qPrintable(output));
        // The error line, then only its indented explanation.
        const QStringList error = output.mid(before.size()).split('\n', Qt::SkipEmptyParts);
        QVERIFY2(!error.isEmpty(), qPrintable(output));
        QCOMPARE(error.first(), first_error_line.arg(display));
        for (const QString& line : error.mid(1)) QVERIFY2(line.startsWith("  "), qPrintable(line));
        QVERIFY2(!output.contains("apt-get") && !output.contains("Missing"), qPrintable(output));
        QCOMPARE(QString::fromUtf8(process.readAllStandardError()), QString());
        QVERIFY(!QDir(directory.filePath("profiles")).exists());
    }

    // Expected standard output and error as patterns of the whole text.
    void the_command_line_answers_without_a_running_program_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        const QString usage =
            R"(dravolin_spammer: %1\nUsage: dravolin_spammer \[--toggle [^\n]*\]\n)"
            R"(dravolin_spammer --help lists the options\.\n)";
        QTest::newRow("help") << QStringList{"--help"} << 0
                              << R"(Usage: dravolin_spammer \[--toggle \| [^\n]*\]\n\n(.*\n)*)"
                                 R"(  --profile NAME  Show the profile NAME[^\n]*\n(.*\n)*)"
                                 R"(Exit status: 0 done; 1 [^\n]*\n[^\n]*; 3 the program is not )"
                                 R"(running\.\n)"
                              << "";
        QTest::newRow("version") << QStringList{"--version"} << 0
                                 << R"(DRAVOLIN SPAMMER \d+\.\d+\.\d+\n)"
                                 << "";
        QTest::newRow("unknown option")
            << QStringList{"--bogus"} << 2 << "" << usage.arg(R"(Unknown option 'bogus'\.)");
        QTest::newRow("two requests")
            << QStringList{"--start", "--stop"} << 2 << "" << usage.arg("one request at a time");
        QTest::newRow("no program running") << QStringList{"--toggle"} << 3 << ""
                                            << R"(DRAVOLIN SPAMMER is not running\.\n)";
    }

    void the_command_line_answers_without_a_running_program() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QTemporaryDir runtime;  // where no program runs
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        environment.insert("XDG_RUNTIME_DIR", runtime.path());
        QProcess process;
        process.setProcessEnvironment(environment);
#ifdef _WIN32
        // Under Wine, where the host's root is the drive Z:.
        process.start(QString("Z:") + DRAVOLIN_SPAMMER_PATH, arguments);
#else
        process.start(DRAVOLIN_SPAMMER_PATH, arguments);
#endif
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        // Windows writes its console lines with "\r\n".
        const QString output = QString::fromUtf8(process.readAllStandardOutput()).remove('\r');
        const QString error = QString::fromUtf8(process.readAllStandardError()).remove('\r');
        QVERIFY2(
            QRegularExpression(QRegularExpression::anchoredPattern(out)).match(output).hasMatch(),
            qPrintable(output));
        QVERIFY2(
            QRegularExpression(QRegularExpression::anchoredPattern(err)).match(error).hasMatch(),
            qPrintable(error));
        QCOMPARE(process.exitCode(), status);
    }
};

QTEST_GUILESS_MAIN(MainTest)
#include "main_test.moc"
