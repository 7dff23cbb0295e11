/*
 * Runs one long-lived child process and short command-line runs of the same copied binary, all
 * through one spawn helper that gives them a private environment and sends their output to files.
 * A start polls the window tree and the console file until both show readiness, and the window
 * found then is the one the close requests go to and the search for prompts leaves out. The
 * child's end is noticed only when someone asks: the running check reaps it and keeps its status,
 * which the destructor and the close path rely on before they send a signal. Waiting is done by
 * short sleeps against a steady-clock deadline.
 */
#include "program_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "../../tests/gui_x11/program_window.hpp"
#include "../process_usage.hpp"

extern char** environ;

namespace dravolin::soak {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr auto START_TIMEOUT = std::chrono::seconds(20);
constexpr auto CLOSE_TIMEOUT = std::chrono::seconds(10);
constexpr auto COMMAND_TIMEOUT = std::chrono::seconds(10);
// Must match the program's console text exactly; if that wording changes, every start waits out
// START_TIMEOUT and reports failure.
const std::string LISTENERS_STARTED = "[HotkeyCaptureManager] Listeners started";

// The program chooses X11 itself; a platform forced for the tests must not reach it. Its
// single-instance lock and socket go to a runtime folder of its own: another copy running on the
// machine, on another display, neither keeps this one from starting nor is shown by it. Its data
// folder, where the trash lies, is the run's own too: what Delete moves there stays with the run.
std::vector<std::string> program_environment(const fs::path& folder) {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable = *entry;
        // `rfind(prefix, 0) == 0` is a starts-with test, and the "=" in each prefix keeps longer
        // names that merely begin alike. The inherited entries are dropped before the new ones are
        // added, so neither folder variable appears twice.
        if (variable.rfind("QT_QPA_PLATFORM=", 0) != 0 &&
            variable.rfind("XDG_RUNTIME_DIR=", 0) != 0 && variable.rfind("XDG_DATA_HOME=", 0) != 0)
            variables.push_back(variable);
    }
    variables.push_back("XDG_RUNTIME_DIR=" + (folder / "runtime").string());
    variables.push_back("XDG_DATA_HOME=" + (folder / "data").string());
    return variables;
}

// A file that cannot be opened reads as empty text, so the first start finds a console size of 0
// before the file exists.
std::string file_text(const fs::path& path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

pid_t ProgramProcess::_spawn(const std::vector<std::string>& arguments, const fs::path& out,
                             const fs::path& err) const {
    // The pointer arrays below point into these strings, so the strings must stay alive and
    // unchanged until posix_spawn returns. Both arrays end in a null pointer, as exec requires.
    std::vector<std::string> variables = program_environment(_folder);
    std::vector<char*> envp;
    for (auto& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::string path = _copy().string();
    std::vector<std::string> words = arguments;
    std::vector<char*> argv{path.data()};
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string out_path = out.string();
    const std::string err_path = err.string();
    // The console keeps what earlier starts wrote; a command line's files are emptied first, since
    // their names are used again.
    const int kept = out == console_file() ? O_APPEND : O_TRUNC;
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path.c_str(),
                                     O_WRONLY | O_CREAT | kept, 0644);
    // One file for both streams is opened once and duplicated, so they share an offset and their
    // lines follow each other in the order written.
    if (err == out) {
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    pid_t pid = -1;
    // posix_spawn returns an error number instead of setting errno; callers only see -1.
    const int failed = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? pid : -1;
}

ProgramProcess::ProgramProcess(fs::path executable, fs::path folder)
    : _executable(std::move(executable)), _folder(std::move(folder)) {
    // Creates the run's folder as well, as its parent, so start can copy the executable there.
    fs::create_directories(profiles_dir());
}

ProgramProcess::~ProgramProcess() {
    // running() comes first because it reaps a child that has already ended; its pid could by then
    // belong to another process.
    if (_pid > 0 && running()) {
        kill(_pid, SIGKILL);
        waitpid(_pid, nullptr, 0);
    }
}

bool ProgramProcess::start(Display* display) {
    _display = display;
    _exit_status = "running";
    _crashed = false;
    fs::copy_file(_executable, _copy(), fs::copy_options::overwrite_existing);
    const fs::path runtime = _folder / "runtime";
    fs::create_directories(runtime);
    // The runtime folder is made accessible to its owner alone, as XDG_RUNTIME_DIR is required to
    // be.
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    // A start after an end adds to the console of the one before.
    const std::size_t console_from = console_text().size();
    _pid = _spawn({}, console_file(), console_file());
    if (_pid < 0) return false;
    const auto deadline = Clock::now() + START_TIMEOUT;
    while (Clock::now() < deadline && running()) {
        auto window = test_support::find_program_window(display, _pid);
        // With 5000 bytes left by an earlier run, the search starts at byte 5000, so the old line
        // cannot pass for this start's.
        if (window && console_text().find(LISTENERS_STARTED, console_from) != std::string::npos) {
            _window = *window;
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

std::optional<Window> ProgramProcess::wait_for_other_window(
    std::chrono::milliseconds timeout) const {
    // A timeout of zero returns without looking even once.
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        if (auto window = other_window()) return window;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

bool ProgramProcess::wait_until_no_other_window(std::chrono::milliseconds timeout) const {
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        if (!other_window()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

std::optional<Window> ProgramProcess::other_window() const {
    Display* display = _display;
    // The search looks below the window manager's frames too; the main window is skipped by
    // asking for a window of the same process that is not it.
    Window root = None, parent = None, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        return std::nullopt;
    }
    std::optional<Window> found;
    for (unsigned i = 0; i < count && !found; ++i) {
        auto window = test_support::find_program_window(display, _pid, children[i], 1);
        XWindowAttributes attributes;
        // Falls back to the child window itself. Override-redirect windows, such as menus and
        // drop-downs, are not taken for prompts here.
        if (!window && test_support::window_pid(display, children[i]) == _pid &&
            XGetWindowAttributes(display, children[i], &attributes) &&
            attributes.map_state == IsViewable && !attributes.override_redirect) {
            window = children[i];
        }
        if (window && *window != _window) found = window;
    }
    if (children != nullptr) XFree(children);
    return found;
}

bool ProgramProcess::running() {
    // Once a status is recorded the pid has been reaped, so it is not waited for again.
    if (_pid <= 0 || _exit_status != "running") return false;
    int status = 0;
    if (waitpid(_pid, &status, WNOHANG) != _pid) return true;
    _record_status(status);
    return false;
}

void ProgramProcess::_record_status(int status) {
    if (WIFEXITED(status)) {
        _exit_status = std::to_string(WEXITSTATUS(status));
    } else if (WIFSIGNALED(status)) {
        // sigabbrev_np gives "SEGV" for signal 11, hence "SIGSEGV"; an exit with code 3 becomes
        // "3".
        _exit_status = std::string("SIG") + sigabbrev_np(WTERMSIG(status));
        _crashed = true;
    }
}

double ProgramProcess::rss_mb() const {
    return bench::rss_mb(_pid);
}

double ProgramProcess::cpu_ms() const {
    return bench::cpu_ms(_pid);
}

bool ProgramProcess::wait_until_ended(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    // The state is checked before the deadline, so even a zero timeout notices a child that has
    // ended.
    while (running()) {
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

void ProgramProcess::ask_to_close() {
    if (running()) test_support::send_delete_window(_display, _window);
}

void ProgramProcess::close() {
    if (!running()) return;
    test_support::send_delete_window(_display, _window);
    const auto deadline = Clock::now() + CLOSE_TIMEOUT;
    while (Clock::now() < deadline) {
        if (!running()) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(_pid, SIGKILL);
    int status = 0;
    waitpid(_pid, &status, 0);
    // Set directly, without _record_status, so crashed() stays false for this kill, and running()
    // reports false from here on.
    _exit_status = "hung after the close box (killed)";
}

std::string ProgramProcess::console_text() const {
    return file_text(console_file());
}

ProgramProcess::Answer ProgramProcess::command_line(
    const std::vector<std::string>& arguments) const {
    return command_lines({arguments}).front();
}

std::vector<ProgramProcess::Answer> ProgramProcess::command_lines(
    const std::vector<std::vector<std::string>>& requests) const {
    std::vector<std::pair<fs::path, fs::path>> files;
    std::vector<pid_t> pids;
    for (const auto& arguments : requests) {
        // Taken before the pair is added, so requests get files 0, 1, 2 and so on, and none writes
        // into another's.
        const std::string n = std::to_string(files.size());
        files.emplace_back(_folder / ("command_out_" + n + ".txt"),
                           _folder / ("command_err_" + n + ".txt"));
        pids.push_back(_spawn(arguments, files.back().first, files.back().second));
    }
    // One deadline for the whole batch: six commands together get about 10 s, not 10 s each.
    // Answers are collected in request order, whichever ends first.
    const auto deadline = Clock::now() + COMMAND_TIMEOUT;
    std::vector<Answer> answers;
    for (std::size_t i = 0; i < pids.size(); ++i)
        answers.push_back(_answer(pids[i], files[i].first, files[i].second, deadline));
    return answers;
}

ProgramProcess::Answer ProgramProcess::_answer(pid_t pid, const fs::path& out, const fs::path& err,
                                               Clock::time_point deadline) {
    // Must come before waitpid, where -1 means any child: it could reap the main program and take
    // its exit status.
    if (pid < 0) return {"not started", {}, {}};
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() >= deadline) {
            kill(pid, SIGKILL);
            // Reaping after the kill leaves no zombie, and whatever was printed until then is
            // still returned.
            waitpid(pid, nullptr, 0);
            return {"hung", file_text(out), file_text(err)};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const std::string ended = WIFEXITED(status)
                                  ? std::to_string(WEXITSTATUS(status))
                                  : std::string("SIG") + sigabbrev_np(WTERMSIG(status));
    return {ended, file_text(out), file_text(err)};
}

}  // namespace dravolin::soak
