#pragma once

// The built program started as a user starts it, in a directory of its own, for the tests that
// drive it from the X display. Header-only, for Qt Test programs.

#include <sys/types.h>

#include <optional>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtTest>

// Xlib's macros (None, Bool, ...) after Qt's headers, which use the same words.
#include <X11/Xlib.h>

#include "gui_x11/program_window.hpp"

namespace dravolin::test_support {

constexpr int PATIENCE_MS = 15000;  // generous: catches a hang, measures nothing

class ProgramRun {
  public:
    // A copy of the built program with `profile` as profiles/`profile_file` beside it. The
    // platform is left to the program; the runtime folder, where the single-instance lock
    // lives, is a private one, so that no other copy of the program (a user's, a test's) meets
    // this one.
    explicit ProgramRun(const QString& profile_file = {}, const QByteArray& profile = {}) {
        QDir(_directory.path()).mkpath("profiles");
        _program = _directory.filePath("dravolin_spammer");
        QFile::copy(DRAVOLIN_SPAMMER_PATH, _program);
        if (!profile_file.isEmpty()) {
            _profile_path = _directory.filePath("profiles/" + profile_file);
            QFile file(_profile_path);
            file.open(QIODevice::WriteOnly);
            file.write(profile);
        }
        _environment = QProcessEnvironment::systemEnvironment();
        _environment.remove("QT_QPA_PLATFORM");
        _environment.insert("XDG_RUNTIME_DIR", _runtime.path());
    }

    QString directory() const { return _directory.path(); }
    QString profile_path() const { return _profile_path; }
    QStringList profile_files() const {
        return QDir(_directory.filePath("profiles")).entryList(QDir::Files);
    }
    QString runtime_folder() const { return _environment.value("XDG_RUNTIME_DIR"); }
    QProcess& process() { return _process; }
    // Before a start: another program file, another environment.
    void set_program(const QString& program) { _program = program; }
    QProcessEnvironment& environment() { return _environment; }

    // Starts the program and waits until its listeners run and its window is mapped.
    bool start(Display* display) {
        launch();
        if (!_process.waitForStarted(PATIENCE_MS)) return false;
        QElapsedTimer timer;
        timer.start();
        while (!_output.contains("[HotkeyCaptureManager] Listeners started")) {
            if (timer.elapsed() > PATIENCE_MS || _process.state() != QProcess::Running)
                return false;
            _process.waitForReadyRead(100);
            _output += _process.readAllStandardOutput();
        }
        return QTest::qWaitFor(
            [&] {
                _window = find_program_window(display, static_cast<pid_t>(_process.processId()));
                return _window.has_value();
            },
            PATIENCE_MS);
    }

    // Starts the program without waiting for anything.
    void launch() {
        _process.setProcessEnvironment(_environment);
        _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _process.start(_program, {});
    }

    std::optional<Window> window() const { return _window; }

    bool wait_for_exit(int patience_ms = PATIENCE_MS) {
        bool finished = _process.waitForFinished(patience_ms);
        _output += _process.readAllStandardOutput();
        return finished;
    }
    // Whether the program ended by itself with status 0.
    bool exited_cleanly() const {
        return _process.exitStatus() == QProcess::NormalExit && _process.exitCode() == 0;
    }
    // The standard output so far.
    const QByteArray& output() {
        _output += _process.readAllStandardOutput();
        return _output;
    }

  private:
    QTemporaryDir _directory;
    QTemporaryDir _runtime;
    QString _program;
    QString _profile_path;
    QProcessEnvironment _environment;
    QProcess _process;
    QByteArray _output;
    std::optional<Window> _window;
};

}  // namespace dravolin::test_support
