// The entry point, run as the built program: its banner, and the error block with exit status 1
// when the display cannot be opened, before any part of the window (or the profile store)
// exists.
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

const QString ERROR_BLOCK =
    "ERROR: Missing required dependencies:\n"
    "  - Qt 6 Widgets with an X11 display (xcb)\n"
    "  - X11 input extensions XInput2 and XTest\n"
    "\n"
    "Install with: sudo apt-get install libqt6widgets6 libqt6gui6 libxcb1 libxi6 libxtst6\n";

const QString WAYLAND_WARNING =
    "[WARNING] Wayland session: this program runs as an X11 client; its hotkeys and injected "
    "input reach X11 (XWayland) applications only.\n";

}  // namespace

class MainTest : public QObject {
    Q_OBJECT

  private slots:
    void missing_display_ends_with_the_error_block_data() {
        QTest::addColumn<QString>("wayland_display");
        QTest::addColumn<QString>("expected");
        QTest::newRow("X11 session") << QString() << BANNER + ERROR_BLOCK;
        QTest::newRow("Wayland session without XWayland")
            << QString("wayland-0") << BANNER + WAYLAND_WARNING + ERROR_BLOCK;
    }

    void missing_display_ends_with_the_error_block() {
#ifdef _WIN32
        QSKIP("the Windows program has every facility built in");
#endif
        QFETCH(QString, wayland_display);
        QFETCH(QString, expected);
        // A copy of its own, so that a profile directory beside it would show.
        QTemporaryDir directory;
        QVERIFY(directory.isValid());
        QString program = directory.filePath("dravolin_spammer");
        QVERIFY(QFile::copy(DRAVOLIN_SPAMMER_PATH, program));

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"}) {
            environment.remove(name);
        }
        if (!wayland_display.isEmpty()) environment.insert("WAYLAND_DISPLAY", wayland_display);
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(program, {});
        QVERIFY(process.waitForFinished(30000));

        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()), expected);
        QCOMPARE(QString::fromUtf8(process.readAllStandardError()), QString());
        QVERIFY(!QDir(directory.filePath("profiles")).exists());
    }
};

QTEST_GUILESS_MAIN(MainTest)
#include "main_test.moc"
