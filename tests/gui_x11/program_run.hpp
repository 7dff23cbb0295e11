#pragma once

// The built program started as a user starts it, in a folder of its own with the given profile
// files beside it, under the current X display; and the outside user's tools. Header-only:
// several test programs share it. Include it before any header of its own that pulls in Xlib.

#include <spawn.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtTest>

// Xlib's macros (None, Bool, ...) after Qt's headers, which use the same words.
#include "gui_x11/program_window.hpp"
#include "x11/raw_event_recorder.hpp"

extern char** environ;

namespace dravolin::test_support {

inline constexpr int PATIENCE_MS = 15000;  // generous: catches a hang, measures nothing

inline void xdotool(const QStringList& arguments) {
    QCOMPARE(QProcess::execute("xdotool", arguments), 0);
}

// Whether every press of a key or button has its release, in order, with nothing left down.
inline bool every_down_has_its_up(const std::vector<RawEventRecorder::Event>& events) {
    std::map<std::pair<bool, unsigned>, bool> down;
    for (const auto& event : events) {
        bool& is_down = down[{event.is_button, event.detail}];
        if (event.press == is_down) return false;
        is_down = event.press;
    }
    for (const auto& [key, is_down] : down) {
        if (is_down) return false;
    }
    return true;
}

// What the program's command line printed and its exit status (-1: it did not end by itself).
struct CommandOutcome {
    int status = -1;
    QString out;
    QString err;
};

// The command line, run as a user runs it beside the program, with its environment (the same
// runtime folder).
inline CommandOutcome run_command_line(const QProcessEnvironment& environment,
                                       const QStringList& arguments) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(DRAVOLIN_SPAMMER_PATH, arguments);
    if (!process.waitForFinished(PATIENCE_MS)) return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// The window the window manager has in front (_NET_ACTIVE_WINDOW), or None.
inline Window active_window(Display* display) {
    return static_cast<Window>(
        single_property(display, DefaultRootWindow(display), "_NET_ACTIVE_WINDOW", XA_WINDOW)
            .value_or(None));
}

// A terminal titled `title` that runs `command` (by default one that only echoes what it is
// typed), as a game or a chat window to type into, started and brought to the front. Its
// process, or 0 when it did not start or come to the front; the caller ends it.
inline pid_t open_terminal(Display* display, std::string title,
                           const std::vector<std::string>& command = {"cat"}) {
    std::vector<std::string> arguments{"xterm", "-T", std::move(title), "-e"};
    arguments.insert(arguments.end(), command.begin(), command.end());
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return 0;
    const bool in_front = QTest::qWaitFor(
        [&] {
            const Window active = active_window(display);
            return active != None && window_pid(display, active) == pid;
        },
        PATIENCE_MS);
    return in_front ? pid : 0;
}

// A real window manager (openbox) on the display, unless one runs there already: it decides
// about raising and focus, as on a desktop. Ended with the object.
class WindowManager {
  public:
    WindowManager() = default;
    ~WindowManager() {
        if (_process.state() == QProcess::NotRunning) return;
        _process.terminate();
        _process.waitForFinished(PATIENCE_MS);
    }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // Whether one manages the display's windows now.
    bool start(Display* display) {
        auto managed = [display] {
            return single_property(display, DefaultRootWindow(display), "_NET_SUPPORTING_WM_CHECK",
                                   XA_WINDOW)
                .has_value();
        };
        if (managed()) return true;
        _process.start("openbox", {"--sm-disable"});
        return _process.waitForStarted(PATIENCE_MS) && QTest::qWaitFor(managed, PATIENCE_MS);
    }

  private:
    QProcess _process;
};

class ProgramRun {
  public:
    // File name to content, written into `profiles` beside the program. The platform is left to
    // the program; the runtime folder, where the single-instance lock lives, is a private one,
    // so that no other copy of the program (a user's, another test's) meets this one.
    explicit ProgramRun(const std::vector<std::pair<QString, QByteArray>>& profiles = {}) {
        QDir(_directory.path()).mkpath("profiles");
        _program = _directory.filePath("dravolin_spammer");
        QFile::copy(DRAVOLIN_SPAMMER_PATH, _program);
        for (const auto& [name, content] : profiles) {
            QFile profile(profile_path(name));
            profile.open(QIODevice::WriteOnly);
            profile.write(content);
        }
        _environment = QProcessEnvironment::systemEnvironment();
        _environment.remove("QT_QPA_PLATFORM");
        _environment.insert("XDG_RUNTIME_DIR", _runtime.path());
    }

    QString profile_path(const QString& name) const {
        return _directory.filePath("profiles/" + name);
    }
    QStringList profile_files() const {
        return QDir(_directory.filePath("profiles")).entryList(QDir::Files);
    }
    // Every profile file, name to content: "nothing written or removed" is this unchanged.
    std::map<QString, QByteArray> profile_snapshot() const {
        std::map<QString, QByteArray> files;
        for (const QString& name : profile_files()) {
            QFile file(profile_path(name));
            file.open(QIODevice::ReadOnly);
            files[name] = file.readAll();
        }
        return files;
    }
    QProcess& process() { return _process; }
    QString runtime_folder() const { return _environment.value("XDG_RUNTIME_DIR"); }
    // Before a start: another program file, another environment.
    void set_program(const QString& program) { _program = program; }
    QProcessEnvironment& environment() { return _environment; }

    // Starts the program without waiting for anything.
    void launch() {
        _process.setProcessEnvironment(_environment);
        _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _process.start(_program, {});
    }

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

    std::optional<Window> window() const { return _window; }

    bool wait_for_exit() {
        bool finished = _process.waitForFinished(PATIENCE_MS);
        _output += _process.readAllStandardOutput();
        return finished;
    }
    // Whether the program ended by itself with status 0.
    bool exited_cleanly() const {
        return _process.exitStatus() == QProcess::NormalExit && _process.exitCode() == 0;
    }
    const QByteArray& output() {
        _output += _process.readAllStandardOutput();
        return _output;
    }

  private:
    QTemporaryDir _directory;
    QTemporaryDir _runtime;
    QString _program;
    QProcessEnvironment _environment;
    QProcess _process;
    QByteArray _output;
    std::optional<Window> _window;
};

}  // namespace dravolin::test_support
