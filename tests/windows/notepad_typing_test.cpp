// A real client: Wine's own Notepad, in front, receives what the engine types; the text it saves
// holds exactly the keys the engine pressed.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/engine/input_handler.hpp"
#include "core/engine/spammer.hpp"
#include "core/platform/win32/win32_windowing.hpp"
#include "desktop_windows.hpp"

using dravolin::InputHandler;
using dravolin::Spammer;
using dravolin::SpammerConfig;
using dravolin::test_windows::Notepad;
using dravolin::test_windows::pump_until;
using namespace std::chrono_literals;

namespace {

// Ctrl+S as a user types it (virtual keys, no marker): Notepad saves the open file in place.
void press_save() {
    INPUT inputs[4]{};
    const WORD keys[4] = {VK_CONTROL, 'S', 'S', VK_CONTROL};
    for (int i = 0; i < 4; ++i) {
        inputs[i].type = INPUT_KEYBOARD;
        inputs[i].ki.wVk = keys[i];
        inputs[i].ki.dwFlags = i < 2 ? 0 : KEYEVENTF_KEYUP;
    }
    SendInput(4, inputs, sizeof(INPUT));
}

// The saved text as bytes of ASCII, whichever of Notepad's encodings it chose.
std::string read_saved_text(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) return bytes.substr(3);
    if (bytes.rfind("\xFF\xFE", 0) == 0) {  // UTF-16LE: every other byte
        std::string text;
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) text += bytes[i];
        return text;
    }
    return bytes;
}

// Saves and reads back what Notepad holds, once something is there.
std::string saved_text(const std::filesystem::path& file) {
    press_save();
    std::string text;
    pump_until(
        [&] {
            text = read_saved_text(file);
            return !text.empty();
        },
        10s);
    return text;
}

// Notepad in front with an empty file of its own, in a folder removed afterwards.
class NotepadTyping : public testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(folder);
        std::ofstream(file).close();
        notepad = std::make_unique<Notepad>(file);
        ASSERT_NE(notepad->window, nullptr) << "Notepad's window never appeared";
        ASSERT_TRUE(dravolin::test_windows::bring_to_front(notepad->window));
        // Another process's window: the engine may type into it.
        EXPECT_EQ(dravolin::Win32Windowing().foreground_is_own(), std::optional<bool>(false));
        EXPECT_FALSE(dravolin::Win32Windowing().foreground_is_elevated());  // no administrator's
    }

    void TearDown() override {
        notepad.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("dravolin-notepad-" + std::to_string(GetCurrentProcessId()));
    const std::filesystem::path file = folder / "typed.txt";
    std::unique_ptr<Notepad> notepad;
};

}  // namespace

TEST_F(NotepadTyping, TheSavedTextHoldsEveryKeyTheEngineTyped) {
    std::mutex mutex;
    std::map<std::string, int> pressed;
    Spammer spammer;
    spammer.on_action([&](const std::string& action) {
        std::lock_guard lock(mutex);
        ++pressed[action];
    });
    SpammerConfig config;
    config.keys = dravolin::parse_listed_keys({"a", "k"});
    config.spacebar_enabled = true;
    // Typing only while Notepad is in front keeps the keys out of any other window.
    config.target_windows = "notepad";
    config.pause_on_unfocus = true;
    spammer.set_config(config);
    spammer.start();
    const bool enough = pump_until(
        [&] {
            std::lock_guard lock(mutex);
            return pressed["a"] >= 8 && pressed["k"] >= 8 && pressed["space"] >= 8;
        },
        30s);
    spammer.stop();
    ASSERT_TRUE(enough) << "the engine pressed too little in 30 s";

    const std::string text = saved_text(file);
    ASSERT_FALSE(text.empty()) << "Notepad saved nothing";

    std::lock_guard lock(mutex);
    EXPECT_EQ(std::count(text.begin(), text.end(), 'a'), pressed["a"]) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), 'k'), pressed["k"]) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), ' '), pressed["space"]) << text;
    EXPECT_EQ(text.size(), static_cast<std::size_t>(pressed["a"] + pressed["k"] + pressed["space"]))
        << "other characters in: " << text;
}

// Chords go by scan code with their modifiers held: "ctrl+a" selects what was typed, "shift+a"
// replaces it with a capital, and Shift is up again for the next key.
TEST_F(NotepadTyping, ChordsReachNotepadWithTheirModifiers) {
    dravolin::Humanizer humanizer;
    InputHandler handler(&humanizer);
    for (const char* action : {"x", "y", "z", "ctrl+a", "shift+a", "b"}) {
        EXPECT_TRUE(handler.perform_action(action, 0.03)) << action;
        pump_until([] { return false; }, 50ms);
    }
    EXPECT_EQ(saved_text(file), "Ab");
    EXPECT_EQ(GetAsyncKeyState(VK_SHIFT) & 0x8000, 0) << "Shift is still down";
    EXPECT_EQ(GetAsyncKeyState(VK_CONTROL) & 0x8000, 0) << "Ctrl is still down";
}
