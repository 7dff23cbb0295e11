// A restless user for a given time: the built program under the current X display, in a
// folder of its own with a few profiles, driven from outside by a seeded random choice of
// everything a user does, while an XInput2 recorder watches what the program presses and its
// memory and CPU time are sampled. Prints a line of figures each minute and at the end; exits
// 1 on a key left down (a held key or a modifier among them), a profile file that is not what the
// user's steps must leave, a press where the program may not press, a crash or an exit status other
// than 0, and keeps that run's folder with its seed.
//
// Usage: soak [--seconds N] [--seed N] [--without ACTION,...]
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "../../tests/x11/raw_event_recorder.hpp"
#include "injection_watch.hpp"
#include "profile_model.hpp"
#include "program_process.hpp"
#include "restless_user.hpp"
#include "soak_desktop.hpp"
#include "soak_figures.hpp"
#include "soak_log.hpp"
#include "soak_user_hands.hpp"

namespace {

namespace fs = std::filesystem;
using namespace dravolin;
using namespace dravolin::soak;
using Clock = std::chrono::steady_clock;

constexpr auto IDLE_SPAN = std::chrono::seconds(5);
constexpr double FIRST_MINUTE_S = 60;
// Growth past this after the first minute is a leak to look for.
constexpr double RSS_GROWTH_LIMIT = 0.10;

struct Options {
    double seconds = 600;
    unsigned long long seed = 0;
    std::set<std::string> without;
};

std::optional<Options> parse(int argc, char** argv) {
    Options options;
    options.seed = std::random_device{}();
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const std::string value = argv[i + 1];
        if (flag == "--seconds") {
            options.seconds = std::atof(value.c_str());
        } else if (flag == "--seed") {
            options.seed = std::strtoull(value.c_str(), nullptr, 10);
        } else if (flag == "--without") {
            std::stringstream names(value);
            for (std::string name; std::getline(names, name, ',');) options.without.insert(name);
        } else {
            return std::nullopt;
        }
    }
    if (argc % 2 == 0 || options.seconds <= 0) return std::nullopt;
    for (const auto& name : options.without) {
        bool known = false;
        for (const auto& [action, weight] : RestlessUser::actions_table()) known |= action == name;
        if (!known) return std::nullopt;
    }
    return options;
}

// Three profiles: hotkeys on F-keys and side buttons, one-letter keys, each quick action on
// somewhere, one with target windows.
void write_profiles(ProfileModel& model) {
    ProfileData alpha;
    alpha.name = "alpha";
    alpha.keys = {"q", "w", "e"};
    alpha.hotkeys.hold = {"F7", true};
    alpha.hotkeys.focus_hold = {"F8", true};
    alpha.hotkeys.right_click_hold = {"MOUSE_5", true};
    model.write_initial(alpha);
    ProfileData beta;
    beta.name = "beta";
    beta.keys = {"a", "s"};
    beta.spacebar_enabled = true;
    beta.hotkeys.hold = {"MOUSE_4", true};
    beta.hotkeys.focus_hold = {"F8", true};
    beta.hotkeys.right_click_hold = {"F9", false};
    model.write_initial(beta);
    ProfileData gamma;
    gamma.name = "gamma";
    gamma.keys = {"z"};
    gamma.left_click_enabled = true;
    gamma.target_windows = "soak target";
    gamma.hotkeys.hold = {"F7", true};
    gamma.hotkeys.right_click_hold = {"F9", true};
    model.write_initial(gamma);
}

// A busy window manager maps the window before it has its size.
// `seen`: the size it had last, for the message when it never gets there.
bool window_has_layout_size(Display* display, Window window, std::string& seen) {
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    XWindowAttributes attributes{};
    while (!XGetWindowAttributes(display, window, &attributes) ||
           attributes.width != ProgramLayout::WIDTH || attributes.height != ProgramLayout::HEIGHT) {
        seen = std::to_string(attributes.width) + " by " + std::to_string(attributes.height);
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

// The window is mapped before it is painted.
bool buttons_in_place(const ProgramLayout& layout) {
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!layout.buttons_in_place()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

// What the figures leave out: how the holds spread, what the user did of each kind, and every
// question's answers by title ("delete_profile_no=2").
std::string detail_line(const InjectionTally& tally, const RestlessUser& user,
                        const ProfileModel& model, long faults) {
    std::ostringstream line;
    line << "soak_detail presses_out_of_order=" << tally.out_of_order()
         << " hold_p50_ms=" << tally.hold_percentile_ms(50)
         << " hold_p99_ms=" << tally.hold_percentile_ms(99) << " holds_past_"
         << InjectionTally::LATE_MS << "ms=" << tally.late_holds() << " holds_past_"
         << InjectionTally::STUCK_MS << "ms=" << tally.stuck_holds() << " longest_hold_on="
         << (tally.longest_hold_what().empty() ? "-" : tally.longest_hold_what())
         << " window_switches=" << user.window_switches()
         << " rests_on_window=" << user.rests_on_window() << " file_changes=" << user.file_changes()
         << " files_trashed=" << model.files_trashed() << " saves_refused=" << user.saves_refused()
         << " captures_given_up=" << user.captures_given_up()
         << " left_button_offers=" << user.left_button_offers()
         << " menu_statuses=" << user.menu_statuses()
         << " parallel_requests=" << user.parallel_requests() << " restarts=" << user.restarts()
         << " prompts_answered=" << user.prompts_answered()
         << " speed_changes=" << user.speed_changes() << " pace_misses=" << user.pace_misses()
         << " interval_changes=" << user.interval_changes()
         << " limits_reached=" << user.limits_reached() << " chords_added=" << user.chords_added()
         << " wheel_added=" << user.wheel_added() << " wheel_notches=" << tally.wheel_notches()
         << " held_marks=" << user.held_marks() << " held_switches=" << user.held_switches()
         << " held_presses=" << tally.held_presses()
         << " pace=" << (user.pace_figures().empty() ? "-" : user.pace_figures());
    for (const auto& [answer, count] : user.answers()) line << " " << answer << "=" << count;
    line << " faults=" << faults;
    return line.str();
}

std::set<unsigned> modifier_keycodes(Display* display) {
    std::set<unsigned> keycodes;
    for (KeySym modifier : {XK_Shift_L, XK_Shift_R, XK_Control_L, XK_Control_R, XK_Alt_L, XK_Alt_R,
                            XK_Meta_L, XK_Meta_R, XK_Super_L, XK_Super_R, XK_ISO_Level3_Shift}) {
        if (const KeyCode code = XKeysymToKeycode(display, modifier)) keycodes.insert(code);
    }
    return keycodes;
}

fs::path make_folder() {
    std::string pattern = (fs::temp_directory_path() / "dravolin-soak-XXXXXX").string();
    return mkdtemp(pattern.data());
}

class Soak {
  public:
    Soak(Display* display, const Options& options, const fs::path& folder)
        : _display(display),
          _options(options),
          _folder(folder),
          _log(folder / "soak-actions.txt", options.seed),
          _desktop(display),
          _hands(display),
          _program(DRAVOLIN_SPAMMER_PATH, folder / "program"),
          _model(_program.profiles_dir(), folder / "expected-profiles", _program.trash_dir()),
          _watch(_recorder, _hands, _log) {
        _figures.seed = options.seed;
    }

    bool set_up(std::string& why);
    void run();
    void finish();
    const SoakFigures& figures() const { return _figures; }
    long faults() const { return _log.faults(); }

  private:
    double _elapsed() const { return std::chrono::duration<double>(Clock::now() - _start).count(); }
    void _sample(RestlessUser& user);
    void _sample_memory();
    void _measure_idle();

    Display* _display;
    Options _options;
    fs::path _folder;
    SoakLog _log;
    SoakDesktop _desktop;
    SoakUserHands _hands;
    test_support::RawEventRecorder _recorder;
    ProgramProcess _program;
    ProfileModel _model;
    InjectionWatch _watch;
    std::optional<RestlessUser> _user;
    SoakFigures _figures;
    Clock::time_point _start;
    // When the program now running started.
    Clock::time_point _memory_since;
    long _restarts_seen = 0;
    int _minutes_printed = 0;
    bool _rss_start_taken = false;
    bool _ended_unasked = false;
};

bool Soak::set_up(std::string& why) {
    if (!_recorder.ok()) why = "no XInput2 on the display";
    if (!_hands.ok()) why = "the display has no keyboard and mouse beside its XTest pair";
    if (!why.empty() || !_desktop.start(why)) return false;
    write_profiles(_model);
    if (!_program.start(_display)) {
        why = "the program did not show its window; its console: " + _program.console_text();
        return false;
    }
    std::string seen;
    if (!window_has_layout_size(_display, _program.window(), seen)) {
        why = "the program's window is " + seen +
              ", not 750 by 550, the size its widgets were measured at; its console: " +
              _program.console_text();
        return false;
    }
    if (!buttons_in_place(ProgramLayout(_desktop, _program.window()))) {
        why = "the program's buttons are not where bench/soak/program_layout.cpp has them";
        return false;
    }
    _model.program_started();
    _watch.set_modifiers(modifier_keycodes(_display));
    // The program's own clicks land where the pointer is: on the xterm, as on a player's game.
    const auto [x, y] = _desktop.target_spot();
    _hands.move_to(x, y);
    _desktop.activate(_desktop.target());
    _user.emplace(SoakParts{_desktop, _hands, _program, _model, _watch, _log}, _options.seed,
                  _options.without);
    _start = Clock::now();
    _memory_since = _start;
    return true;
}

void Soak::_sample(RestlessUser& user) {
    if (_program.running()) _sample_memory();
    // A press in flight now is no key left down.
    const unsigned long now = _desktop.server_time();
    _watch.read();
    const auto& tally = _watch.tally();
    _figures.user_actions = user.actions();
    _figures.injected_presses = tally.presses();
    _figures.unmatched_downs = tally.unmatched_downs_at(now);
    _figures.held_faults = tally.held_faults_at(now);
    _figures.modifier_faults = tally.modifier_faults_at(now);
    _figures.longest_injected_hold_ms = tally.longest_hold_ms();
    _figures.profile_mismatches = user.profile_mismatches();
    _figures.gate_faults = user.gate_faults();
    _figures.command_failures = user.parallel_failures();
    _figures.bad_ends = user.bad_ends();
    // A program started again grows anew: its first minute is left out as the first one's was.
    if (user.restarts() > _restarts_seen) {
        _restarts_seen = user.restarts();
        _memory_since = Clock::now();
        _rss_start_taken = false;
    }
}

void Soak::_sample_memory() {
    const double rss = _program.rss_mb();
    _figures.rss_peak_mb = std::max(_figures.rss_peak_mb, rss);
    _figures.rss_end_mb = rss;
    const double first_minute = std::min(FIRST_MINUTE_S, _options.seconds / 2);
    const double running_s = std::chrono::duration<double>(Clock::now() - _memory_since).count();
    if (!_rss_start_taken && running_s >= first_minute) {
        _figures.rss_start_mb = rss;
        _rss_start_taken = true;
    }
}

void Soak::run() {
    while (_elapsed() < _options.seconds && _program.running()) {
        _user->act();
        if (!_program.running()) {
            _ended_unasked = true;
            break;
        }
        _sample(*_user);
        _figures.seconds = _elapsed();
        if (_elapsed() >= 60.0 * (_minutes_printed + 1)) {
            ++_minutes_printed;
            std::printf("%s\n", _figures.line().c_str());
            std::fflush(stdout);
        }
    }
}

void Soak::_measure_idle() {
    const double before = _program.cpu_ms();
    std::this_thread::sleep_for(IDLE_SPAN);
    _figures.cpu_ms_per_s_idle =
        (_program.cpu_ms() - before) / std::chrono::duration<double>(IDLE_SPAN).count();
}

void Soak::finish() {
    if (_program.running()) {
        _user->calm_down();
        _sample(*_user);
        _measure_idle();
        _user->close_program();
    }
    if (!_rss_start_taken) _figures.rss_start_mb = _figures.rss_end_mb;
    if (_figures.rss_end_mb > _figures.rss_start_mb * (1 + RSS_GROWTH_LIMIT))
        _log.fault("resident memory grew more than 10% after the first minute");
    _figures.crashes = _program.crashed() || _ended_unasked ? 1 : 0;
    if (_figures.crashes) _log.fault("the program ended unasked: " + _program.exit_status());
    _figures.exit_status = _program.exit_status();
    // What the program still had down when it ended reaches the recorder a moment later, and
    // counts once it is older than the bound.
    std::this_thread::sleep_for(std::chrono::milliseconds(InjectionTally::UNMATCHED_MS + 200));
    _watch.read();
    _user->check_profiles("after the program ended");
    _sample(*_user);
    std::printf("%s\n", detail_line(_watch.tally(), *_user, _model, _log.faults()).c_str());
}

// The folder of a run that failed or noted a fault (profiles, the program's console, the actions)
// is kept under the current directory, named after its seed, for the replay.
void keep_or_remove(const fs::path& folder, const SoakFigures& figures, long faults) {
    if (figures.passed() && faults == 0) {
        fs::remove_all(folder);
        return;
    }
    const fs::path kept = fs::current_path() / ("soak-seed-" + std::to_string(figures.seed));
    // The program's socket, if it ended without removing it, is no file to copy.
    fs::remove_all(folder / "program" / "runtime");
    fs::remove_all(kept);
    fs::copy(folder, kept, fs::copy_options::recursive);
    fs::remove_all(kept / "program" / "dravolin_spammer");
    fs::remove_all(folder);
    std::printf("soak_kept %s (replay: soak --seed %llu)\n", kept.c_str(), figures.seed);
}

}  // namespace

int main(int argc, char** argv) {
    const auto options = parse(argc, argv);
    if (!options) {
        std::fprintf(stderr, "usage: soak [--seconds N] [--seed N] [--without ACTION,...]\n");
        return 2;
    }
    // Windows come and go while the soak walks the tree (prompts, the drop-down's list): a request
    // on one that has just gone fails, and Xlib's default handler would end the soak for it.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "soak: cannot open the X display (run it under xvfb-run -a)\n");
        return 1;
    }
    std::printf("soak seed=%llu seconds=%.0f\n", options->seed, options->seconds);
    std::fflush(stdout);
    const fs::path folder = make_folder();
    SoakFigures figures;
    long faults = 0;
    {
        Soak soak(display, *options, folder);
        std::string why;
        if (!soak.set_up(why)) {
            std::fprintf(stderr, "soak: %s\n", why.c_str());
            fs::remove_all(folder);
            return 1;
        }
        soak.run();
        soak.finish();
        figures = soak.figures();
        faults = soak.faults();
    }
    XCloseDisplay(display);
    std::printf("%s\n", figures.line().c_str());
    keep_or_remove(folder, figures, faults);
    return figures.passed() ? 0 : 1;
}
