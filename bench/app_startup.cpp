// Start-up time, resident memory and idle CPU of the program, against two yardsticks built beside
// it and measured in the same run: a bare Qt main window, and the same window showing one line of
// text (the font set-up any window with text pays). X11 only: run under Xvfb
// (xvfb-run -a -s "-screen 0 1280x1024x24" bench/app_startup [runs]) or on a desktop's display.
// Start-up is from just before the process is spawned to the MapNotify of its top-level window:
// without a window manager the server exposes the window in that same step.
// When the Windows tree (DRAVOLIN_WINDOWS_BUILD_DIR) has its program, its bare window and a Wine
// prefix, the two Windows exes are measured too, under Wine on the same display, and the
// program's size is printed.
#include "core/log.hpp"

#ifdef _WIN32

int main() {
    dravolin::log_line("app_startup bench: X11 only");
    return 0;
}

#else

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../tests/gui_x11/program_window.hpp"
#include "process_usage.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using dravolin::bench::cpu_ms;
using dravolin::bench::rss_mb;
using dravolin::test_support::find_program_window;
using dravolin::test_support::send_delete_window;

constexpr int DEFAULT_RUNS = 10;
constexpr auto SETTLE = std::chrono::seconds(1);
constexpr auto IDLE_SPAN = std::chrono::seconds(10);
constexpr auto MAP_TIMEOUT = std::chrono::seconds(15);

struct Program {
    const char* label;
    fs::path path;  // a copy in a directory of its own: the program keeps its profiles beside it
    std::vector<std::string> arguments = {};
    std::vector<double> startup_ms = {};
    std::vector<double> startup_cpu_ms = {};  // CPU the process used until then
    std::vector<double> rss_mb = {};
    double idle_cpu_ms_per_s = 0;
    bool under_wine = false;
};

double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[index];
}

fs::path copy_to_own_directory(const fs::path& program) {
    fs::path directory = fs::temp_directory_path() / ("app_startup_" + std::to_string(getpid()) +
                                                      "_" + program.filename().string());
    fs::create_directories(directory);
    fs::copy_file(program, directory / program.filename(), fs::copy_options::overwrite_existing);
    return directory / program.filename();
}

// The Windows tree's program, its bare window and the Wine prefix its tests made; nothing when
// any of them is missing.
std::optional<std::pair<fs::path, fs::path> > windows_programs() {
    const fs::path tree = DRAVOLIN_WINDOWS_BUILD_DIR;
    const fs::path program = tree / "src" / "dravolin_spammer.exe";
    const fs::path bare = tree / "bench" / "bare_main_window.exe";
    if (!fs::exists(program) || !fs::exists(bare) ||
        !fs::exists(tree / "wineprefix" / "system.reg"))
        return {};
    return std::pair{program, bare};
}

// The Linux programs on Qt's X11 platform, the Windows one through `wine`; console lines
// discarded.
pid_t spawn(const Program& program) {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (std::string(*entry).rfind("QT_QPA_PLATFORM=", 0) != 0) variables.emplace_back(*entry);
    }
    variables.emplace_back("QT_QPA_PLATFORM=xcb");
    if (program.under_wine) {
        variables.emplace_back("WINEPREFIX=" +
                               (fs::path(DRAVOLIN_WINDOWS_BUILD_DIR) / "wineprefix").string());
        variables.emplace_back("WINEDEBUG=-all");
        variables.emplace_back("WINEDLLOVERRIDES=mscoree,mshtml=");
    }
    std::vector<char*> envp;
    for (auto& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::string wine = "wine";
    std::string path = program.path.string();
    std::vector<std::string> arguments = program.arguments;
    std::vector<char*> argv{path.data()};
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    if (program.under_wine) argv.insert(argv.begin(), wine.data());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? pid : -1;
}

// Milliseconds from `start` to the map of the program's window; nothing on a timeout.
std::optional<double> wait_until_mapped(Display* display, pid_t pid, Clock::time_point start) {
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    while (Clock::now() - start < MAP_TIMEOUT) {
        if (XPending(display) == 0) {
            poll(&connection, 1, 20);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != MapNotify) continue;
        auto mapped_at = Clock::now();
        if (find_program_window(display, pid)) {
            return std::chrono::duration<double, std::milli>(mapped_at - start).count();
        }
    }
    return std::nullopt;
}

// Closes the window as its close button does and waits for the process; kills it after 10 s.
bool close_program(Display* display, pid_t pid) {
    if (auto window = find_program_window(display, pid)) send_delete_window(display, *window);
    auto deadline = Clock::now() + std::chrono::seconds(10);
    int status = 0;
    while (Clock::now() < deadline) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return false;
}

// One start: time to map, memory once shown, and, when asked, CPU over the idle span.
bool run_once(Display* display, Program& program, bool record, bool measure_idle) {
    XSync(display, True);  // forget the maps of earlier runs
    auto start = Clock::now();
    pid_t pid = spawn(program);
    if (pid < 0) return false;
    auto mapped = wait_until_mapped(display, pid, start);
    if (!mapped) {
        std::printf("%s: no window within %lld s\n", program.label,
                    static_cast<long long>(MAP_TIMEOUT.count()));
        close_program(display, pid);
        return false;
    }
    double cpu_at_map = cpu_ms(pid);
    std::this_thread::sleep_for(SETTLE);
    if (record) {
        program.startup_ms.push_back(*mapped);
        program.startup_cpu_ms.push_back(cpu_at_map);
        program.rss_mb.push_back(rss_mb(pid));
    }
    if (measure_idle) {
        double before = cpu_ms(pid);
        std::this_thread::sleep_for(IDLE_SPAN);
        program.idle_cpu_ms_per_s =
            (cpu_ms(pid) - before) / std::chrono::duration<double>(IDLE_SPAN).count();
    }
    bool clean = close_program(display, pid);
    if (!clean)
        std::printf("%s: did not exit with status 0 after WM_DELETE_WINDOW\n", program.label);
    return clean;
}

void print(const Program& program) {
    std::printf(
        "%-12s startup_ms p50=%.1f p90=%.1f startup_cpu_ms p50=%.1f rss_mb=%.1f "
        "idle_cpu_ms_per_s=%.3f\n",
        program.label, percentile(program.startup_ms, 0.5), percentile(program.startup_ms, 0.9),
        percentile(program.startup_cpu_ms, 0.5), percentile(program.rss_mb, 0.5),
        program.idle_cpu_ms_per_s);
}

void print_ratio(const char* label, const Program& app, const Program& yardstick) {
    std::printf("%-12s startup_p50=%.2f startup_cpu_p50=%.2f rss=%.2f\n", label,
                percentile(app.startup_ms, 0.5) / percentile(yardstick.startup_ms, 0.5),
                percentile(app.startup_cpu_ms, 0.5) / percentile(yardstick.startup_cpu_ms, 0.5),
                percentile(app.rss_mb, 0.5) / percentile(yardstick.rss_mb, 0.5));
}

// One start of each to warm the caches (the program writes its default profile then), then the
// programs take turns so that all see the same machine; last, a start of each for its idle CPU.
// Prints the figures and the program's ratios to the two yardsticks.
bool measure(Display* display, Program& app, Program& bare, Program& bare_text, int runs) {
    Program* programs[] = {&app, &bare, &bare_text};
    bool ok = true;
    for (Program* program : programs) ok = ok && run_once(display, *program, false, false);
    for (int i = 0; i < runs && ok; ++i) {
        for (Program* program : programs) ok = ok && run_once(display, *program, true, false);
    }
    for (Program* program : programs) ok = ok && run_once(display, *program, false, true);
    for (Program* program : programs) print(*program);
    print_ratio("ratio", app, bare);
    print_ratio("ratio_text", app, bare_text);
    std::fflush(stdout);
    return ok;
}

// The program and the two yardsticks, each run from a copy in a directory of its own.
struct Contestants {
    Program app, bare, bare_text;

    Contestants(const char* prefix, const fs::path& program, const fs::path& bare_window,
                bool under_wine)
        : app{.label = prefix, .path = copy_to_own_directory(program), .under_wine = under_wine},
          bare{.label = under_wine ? "wine_bare" : "bare_window",
               .path = copy_to_own_directory(bare_window),
               .under_wine = under_wine},
          bare_text{.label = under_wine ? "wine_text" : "bare_text",
                    .path = bare.path,
                    .arguments = {"--text"},
                    .under_wine = under_wine} {}
    ~Contestants() {
        fs::remove_all(app.path.parent_path());
        fs::remove_all(bare.path.parent_path());
    }
};

// The Windows exe and the bare windows under Wine, after one start each that brings Wine's
// server and services up.
bool measure_windows_programs(Display* display, int runs) {
    const auto programs = windows_programs();
    if (!programs) {
        std::printf(
            "wine         skipped: no Windows build of the program and the bare window "
            "with a Wine prefix in %s\n",
            DRAVOLIN_WINDOWS_BUILD_DIR);
        return true;
    }
    // Wine makes and drops short-lived X windows while it starts; one can vanish between the
    // listing and the look at it, which must not end the bench.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    Contestants wine("wine", programs->first, programs->second, true);
    bool ok = measure(display, wine.app, wine.bare, wine.bare_text, runs);
    std::printf("windows_exe  size_mb=%.1f (with debugging information; the package strips it)\n",
                static_cast<double>(fs::file_size(programs->first)) / 1048576.0);
    std::fflush(stdout);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::atoi(argv[1]) : DEFAULT_RUNS;
    if (runs < 1) {
        dravolin::log_line("usage: app_startup [runs]");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        dravolin::log_line("app_startup: cannot open the X display (run under xvfb-run -a)");
        return 1;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    std::printf("app_startup runs=%d (idle CPU over %lld s, stopped, listeners running)\n", runs,
                static_cast<long long>(IDLE_SPAN.count()));
    bool ok = true;
    {
        Contestants native("program", DRAVOLIN_SPAMMER_PATH, DRAVOLIN_BARE_WINDOW_PATH, false);
        ok = measure(display, native.app, native.bare, native.bare_text, runs);
    }
    ok &= measure_windows_programs(display, runs);
    XCloseDisplay(display);
    return ok ? 0 : 1;
}

#endif
