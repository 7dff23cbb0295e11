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

#include "core/platform/win32/win32_windowing.hpp"
#include "core/spammer.hpp"

using dravolin::Spammer;
using dravolin::SpammerConfig;
using namespace std::chrono_literals;

namespace {

// Runs `condition` until it holds, pumping this thread's messages; false after `timeout`.
template <typename Condition>
bool wait_until(Condition condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// Notepad with one file open; closed (or ended) when the test is over.
class Notepad {
  public:
    explicit Notepad(const std::filesystem::path& file) {
        std::wstring command = L"notepad.exe \"" + file.wstring() + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                            file.parent_path().c_str(), &startup, &_process)) {
            return;
        }
        WaitForInputIdle(_process.hProcess, 10000);
        wait_until([this] { return (window = _find_window()) != nullptr; }, 20s);
    }

    ~Notepad() {
        if (_process.hProcess == nullptr) return;
        if (window != nullptr) PostMessageW(window, WM_CLOSE, 0, 0);
        if (WaitForSingleObject(_process.hProcess, 5000) != WAIT_OBJECT_0) {
            TerminateProcess(_process.hProcess, 1);
        }
        CloseHandle(_process.hThread);
        CloseHandle(_process.hProcess);
    }
    Notepad(const Notepad&) = delete;
    Notepad& operator=(const Notepad&) = delete;

    bool bring_to_front() const {
        return wait_until(
            [this] {
                SetForegroundWindow(window);
                return GetForegroundWindow() == window;
            },
            10s);
    }

    HWND window = nullptr;

  private:
    HWND _find_window() const {
        struct Search {
            DWORD process_id;
            HWND found;
        } search{_process.dwProcessId, nullptr};
        EnumWindows(
            [](HWND candidate, LPARAM data) -> BOOL {
                auto* search = reinterpret_cast<Search*>(data);
                DWORD owner = 0;
                GetWindowThreadProcessId(candidate, &owner);
                if (owner != search->process_id || !IsWindowVisible(candidate)) return TRUE;
                search->found = candidate;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

    PROCESS_INFORMATION _process{};
};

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
    ASSERT_TRUE(notepad.bring_to_front());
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
    config.keys = {"a", "k"};
    config.spacebar_enabled = true;
    // Typing only while Notepad is in front keeps the keys out of any other window.
    config.target_windows = "notepad";
    config.pause_on_unfocus = true;
    spammer.set_config(config);
    spammer.start();
    const bool enough = wait_until(
        [&] {
            std::lock_guard lock(mutex);
            return pressed["a"] >= 8 && pressed["k"] >= 8 && pressed["space"] >= 8;
        },
        30s);
    spammer.stop();
    ASSERT_TRUE(enough) << "the engine pressed too little in 30 s";

    press_save();
    std::string text;
    ASSERT_TRUE(wait_until(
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
