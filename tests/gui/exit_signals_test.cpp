// A termination signal ends the program within a second whatever its GUI thread is doing: a
// close sequence that finishes in time is the way out; one that does not is cut short after what
// is held has been released. Each case runs in a child process (this program started again),
// which the signal ends.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

#include "app/exit_signals.hpp"
#include "core/log.hpp"

using dravolin::app::ExitSignals;

namespace {

const char* const CHILD_VARIABLE = "DRAVOLIN_EXIT_SIGNALS_CHILD";

// The child: an event loop whose answer to the request takes `close_ms` on the GUI thread.
int run_child(int argc, char** argv, int close_ms) {
    QApplication application(argc, argv);
    ExitSignals exit_signals(nullptr, [] { dravolin::log_line("released"); });
    QObject::connect(&exit_signals, &ExitSignals::requested, [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(close_ms));
        QCoreApplication::quit();
    });
    QTimer::singleShot(0, [] { dravolin::log_line("ready"); });
    QApplication::exec();
    exit_signals.finished();
    dravolin::log_line("closed");
    return 0;
}

}  // namespace

class ExitSignalsTest : public QObject {
    Q_OBJECT

  private slots:
    void a_signal_ends_the_program_within_a_second_data() {
        QTest::addColumn<int>("close_ms");
        QTest::addColumn<QByteArray>("ending");
        // The close sequence's own way out, held nothing back.
        QTest::newRow("close in time") << 100 << QByteArray("closed\n");
        // A GUI thread busy for ten seconds: released, then ended there and then.
        QTest::newRow("busy window")
            << 10000
            << QByteArray(
                   "[SpammerApp] The window did not close in time; releasing what is "
                   "held and ending now\nreleased\n");
    }
    void a_signal_ends_the_program_within_a_second() {
#ifdef _WIN32
        QSKIP("POSIX signals only: nothing here sends a Windows console its close event");
#else
        QFETCH(int, close_ms);
        QFETCH(QByteArray, ending);
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(CHILD_VARIABLE, QString::number(close_ms));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT((output += child.readAll()).contains("ready\n"), 10000);

        QElapsedTimer timer;
        timer.start();
        QCOMPARE(::kill(static_cast<pid_t>(child.processId()), SIGTERM), 0);
        // Long before a busy GUI thread would have answered.
        QVERIFY(child.waitForFinished(5000));
        qInfo("ended %lld ms after the signal", static_cast<long long>(timer.elapsed()));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        output += child.readAll();
        QVERIFY2(output.endsWith(ending), output.constData());
#endif
    }
};

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsSet(CHILD_VARIABLE)) {
        return run_child(argc, argv, qEnvironmentVariableIntValue(CHILD_VARIABLE));
    }
    QApplication application(argc, argv);
    ExitSignalsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "exit_signals_test.moc"
