#include "core/focus/window_focus.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "desktop_windows.hpp"

using dravolin::WindowEntry;
using dravolin::WindowFocusManager;
using dravolin::WindowHandle;
using dravolin::test_windows::bring_to_front;
using dravolin::test_windows::ProbeWindow;

namespace {

// The title in UTF-16 for the window and in UTF-8 as the manager reports it; non-ASCII letters
// check the conversion and the lower-casing beyond ASCII.
const wchar_t* const TITLE_WIDE = L"DRAVOLIN Focus Probe \u03A9MEGA \u0416\u0423\u041A 7f3a";
const char* const TITLE_UTF8 = "DRAVOLIN Focus Probe \xCE\xA9MEGA \xD0\x96\xD0\xA3\xD0\x9A 7f3a";

// The probe's handle as the manager reports it.
WindowHandle id_of(const ProbeWindow& window) {
    return reinterpret_cast<WindowHandle>(window.handle);
}

}  // namespace

TEST(WindowFocusWin32, SeesARealForegroundWindow) {
    ProbeWindow window(TITLE_WIDE);
    ASSERT_NE(window.handle, nullptr);
    ASSERT_TRUE(bring_to_front(window.handle));

    WindowFocusManager manager;
    ASSERT_TRUE(manager.is_available());
    EXPECT_EQ(manager.get_foreground_window_title(), TITLE_UTF8);
    EXPECT_TRUE(manager.is_own_window_focused());  // the probe is this process's window
    EXPECT_FALSE(manager.is_elevated_window_focused());

    struct Case {
        const char* targets;
        bool expected;
    };
    const Case cases[] = {
        {"focus PROBE", true},
        {"\xCF\x89mega \xD0\xB6\xD1\x83\xD0\xBA", true},  // lower-case omega and Cyrillic
        {"Notepad, focus probe", true},
        {"Notepad", false},
        {"Focus Probe 7f3a", false},  // the words are not adjacent in the title
    };
    for (const Case& c : cases) {
        manager.set_target_windows(c.targets);
        EXPECT_EQ(manager.is_target_window_focused(), c.expected) << "targets: " << c.targets;
    }
}

TEST(WindowFocusWin32, FindsAndListsARealWindow) {
    ProbeWindow window(TITLE_WIDE);
    ASSERT_NE(window.handle, nullptr);
    ASSERT_TRUE(bring_to_front(window.handle));

    WindowFocusManager manager;
    EXPECT_EQ(manager.find_window_by_title("\xCF\x89mega \xD0\xB6\xD1\x83\xD0\xBA 7F3A"),
              id_of(window));
    EXPECT_EQ(manager.find_window_by_title("no window has this title 9c1e"), std::nullopt);

    auto windows = manager.get_all_visible_windows();
    WindowEntry probe{id_of(window), TITLE_UTF8};
    EXPECT_NE(std::find(windows.begin(), windows.end(), probe), windows.end());
    for (const auto& entry : windows) EXPECT_FALSE(entry.second.empty());

    ShowWindow(window.handle, SW_HIDE);
    windows = manager.get_all_visible_windows();
    EXPECT_EQ(std::find(windows.begin(), windows.end(), probe), windows.end());
    EXPECT_EQ(manager.find_window_by_title("focus probe"), std::nullopt);
}

// The foreground window is this program's own and its thread pumps no messages while another
// thread runs the engine's gate, as when the GUI thread waits in stop() for the worker: the
// title is still read, promptly.
TEST(WindowFocusWin32, ReadsItsOwnWindowsTitleWhileItsThreadWaits) {
    ProbeWindow window(TITLE_WIDE);
    ASSERT_NE(window.handle, nullptr);
    ASSERT_TRUE(bring_to_front(window.handle));
    WindowFocusManager manager;
    manager.set_target_windows("focus probe");

    std::promise<bool> answer;
    std::future<bool> focused = answer.get_future();
    std::thread gate([&] { answer.set_value(manager.is_target_window_focused()); });
    bool prompt = focused.wait_for(std::chrono::seconds(3)) == std::future_status::ready;
    // Let a gate that is stuck in a message to this thread finish, so the test can end.
    while (focused.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    gate.join();
    EXPECT_TRUE(prompt) << "the title query waited for this thread";
    EXPECT_TRUE(focused.get());
}
