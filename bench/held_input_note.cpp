// What keeping the record of held keys costs a press: the note before the down event and the
// one after the up event, as the input handler makes them, in a runtime folder of the bench's
// own. On Windows (natively or under Wine) that is a copy into a small file mapped into memory
// each; on X11 the record notes nothing, since the XTest devices keep the state. Wall time over
// many presses, with the same presses through a handler without a record beside it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "core/engine/humanizer.hpp"
#include "core/engine/input_handler.hpp"
#include "core/platform/file_system.hpp"
#include "core/platform/held_input.hpp"

namespace {

constexpr int PRESSES = 20000;

// Sends nothing and keeps nothing: the press's own cost is the handler's.
class NullInjection : public dravolin::InjectionBackend {
  public:
    std::string name() const override { return "null"; }
    bool press(const dravolin::Key&) override { return true; }
    bool release(const dravolin::Key&) override { return true; }
    bool can_press(const dravolin::Key&) const override { return true; }
};

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Microseconds per press (down, no hold, up) through a handler, with the record or without.
double us_per_press(const std::string* folder) {
    dravolin::Humanizer humanizer;
    dravolin::InputHandler handler(&humanizer, std::make_unique<NullInjection>());
    if (folder != nullptr) handler.take_over_held_input(*folder);
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < PRESSES; ++i) handler.perform_action(i % 2 ? "a" : "mouse_left", 0.0);
    return seconds_since(start) / PRESSES * 1e6;
}

}  // namespace

int main() {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / "dravolin-held-note-bench";
    fs::create_directories(folder);
    const std::string utf8 = dravolin::path_to_utf8(folder);
    // Alternating runs, the least of each counted: the machine's other load only adds.
    double bare = 1e9, noted = 1e9;
    for (int round = 0; round < 5; ++round) {
        bare = std::min(bare, us_per_press(nullptr));
        noted = std::min(noted, us_per_press(&utf8));
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    std::printf("press_us_without_note=%.3f\n", bare);
    std::printf("press_us_with_note=%.3f\n", noted);
    std::printf("note_us_per_press=%.3f\n", noted - bare);
    return 0;
}
