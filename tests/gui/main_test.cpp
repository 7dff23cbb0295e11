// The entry point, run as the built program: its banner, and the error block with exit status 1
// when it cannot run on the display it is given, before any part of the window (or the profile
// store) exists. The block names the cause; none of them is a missing package.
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
};

QTEST_GUILESS_MAIN(MainTest)
#include "main_test.moc"
