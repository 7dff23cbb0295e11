#pragma once

// The built program as the soak runs it: a copy in a folder of its own (it keeps its profiles
// beside the executable), its console lines in a file there, its window found by _NET_WM_PID,
// its resident memory and CPU time read from /proc, its end through the close box, and its
// command line run beside it.

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace dravolin::soak {

class ProgramProcess {
  public:
    ProgramProcess(std::filesystem::path executable, std::filesystem::path folder);
    ~ProgramProcess();
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    std::filesystem::path profiles_dir() const { return _folder / "profiles"; }
    std::filesystem::path console_file() const { return _folder / "console.txt"; }
    // The desktop's trash in the program's data folder, which is the run's own.
    std::filesystem::path trash_dir() const { return _folder / "data" / "Trash"; }

    // Starts it and waits until its listeners run and its window is mapped; once more after it
    // ended, with a new window.
    bool start(Display* display);
    bool restart() { return start(_display); }
    pid_t pid() const { return _pid; }
    Window window() const { return _window; }
    // Another mapped top-level window of the program (a prompt), or nothing.
    std::optional<Window> other_window() const;
    std::optional<Window> wait_for_other_window(std::chrono::milliseconds timeout) const;
    bool wait_until_no_other_window(std::chrono::milliseconds timeout) const;

    // Whether it is still running; when it has ended, its status is kept.
    bool running();
    // Whether it ended within `timeout`.
    bool wait_until_ended(std::chrono::milliseconds timeout);
    // "0", "1", ... for an exit; "SIGSEGV" and the like when a signal ended it.
    std::string exit_status() const { return _exit_status; }
    bool crashed() const { return _crashed; }

    double rss_mb() const;
    double cpu_ms() const;

    // The close box (WM_DELETE_WINDOW), without waiting: the window may ask first.
    void ask_to_close();
    // The close box (WM_DELETE_WINDOW); waits up to 10 s, then kills it.
    void close();
    std::string console_text() const;

    // What the command line printed, and its exit status ("0", "3", "SIGSEGV", "hung").
    struct Answer {
        std::string status;
        std::string out;
        std::string err;
    };
    // The program's copy run with `arguments`, as a desktop shortcut runs it; waits up to 10 s.
    Answer command_line(const std::vector<std::string>& arguments) const;
    // Several at once, each with its own arguments, as shortcuts pressed in quick succession.
    std::vector<Answer> command_lines(const std::vector<std::vector<std::string>>& requests) const;

  private:
    std::filesystem::path _copy() const { return _folder / _executable.filename(); }
    void _record_status(int status);
    // What a command line started as `pid` printed, once it ended; killed at `deadline`.
    static Answer _answer(pid_t pid, const std::filesystem::path& out,
                          const std::filesystem::path& err,
                          std::chrono::steady_clock::time_point deadline);
    // Starts the copy with `arguments`, its output and errors into those files; -1 on failure.
    pid_t _spawn(const std::vector<std::string>& arguments, const std::filesystem::path& out,
                 const std::filesystem::path& err) const;

    std::filesystem::path _executable;
    std::filesystem::path _folder;
    Display* _display = nullptr;
    pid_t _pid = -1;
    Window _window = 0;
    std::string _exit_status = "running";
    bool _crashed = false;
};

}  // namespace dravolin::soak
