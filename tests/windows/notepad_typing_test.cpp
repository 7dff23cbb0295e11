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
#include <mutex>
#include <string>
#include <thread>

#include "core/engine/spammer.hpp"
#include "core/platform/win32/win32_windowing.hpp"
#include "desktop_windows.hpp"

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

}  // namespace

TEST(NotepadTyping, TheSavedTextHoldsEveryKeyTheEngineTyped) {
    const auto folder = std::filesystem::temp_directory_path() /
                        ("dravolin-notepad-" + std::to_string(GetCurrentProcessId()));
    std::filesystem::create_directories(folder);
    const auto file = folder / "typed.txt";
    std::ofstream(file).close();

    Notepad notepad(file);
    ASSERT_NE(notepad.window, nullptr) << "Notepad's window never appeared";
    ASSERT_TRUE(dravolin::test_windows::bring_to_front(notepad.window));
    // Another process's window: the engine may type into it.
    EXPECT_EQ(dravolin::Win32Windowing().foreground_is_own(), std::optional<bool>(false));
    EXPECT_FALSE(dravolin::Win32Windowing().foreground_is_elevated());  // not an administrator's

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

    press_save();
    std::string text;
    ASSERT_TRUE(pump_until(
        [&] {
            text = read_saved_text(file);
            return !text.empty();
        },
        10s))
        << "Notepad saved nothing";

    std::lock_guard lock(mutex);
    EXPECT_EQ(std::count(text.begin(), text.end(), 'a'), pressed["a"]) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), 'k'), pressed["k"]) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), ' '), pressed["space"]) << text;
    EXPECT_EQ(text.size(), static_cast<std::size_t>(pressed["a"] + pressed["k"] + pressed["space"]))
        << "other characters in: " << text;
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
