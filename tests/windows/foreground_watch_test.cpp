// The engine's look before every press, on Wine's desktop: the window in front as the watch
// reports it, and whether the window under the pointer is this program's.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <optional>
#include <string>

#include "core/platform/win32/win32_windowing.hpp"
#include "desktop_windows.hpp"

using dravolin::ForegroundReading;
using dravolin::Win32Windowing;
using dravolin::test_windows::bring_to_front;
using dravolin::test_windows::Notepad;
using dravolin::test_windows::ProbeWindow;
using dravolin::test_windows::pump_until;
using namespace std::chrono_literals;

namespace {

// The window in front read directly, each question on its own, as the watch must match it.
ForegroundReading direct_reading() {
    Win32Windowing direct;
    return {direct.foreground_window_title(), direct.foreground_is_own(),
            direct.foreground_is_elevated()};
}

void expect_same(const ForegroundReading& watched, const ForegroundReading& direct,
                 const std::string& where) {
    EXPECT_EQ(watched.title, direct.title) << where;
    EXPECT_EQ(watched.is_own, direct.is_own) << where;
    EXPECT_EQ(watched.is_elevated, direct.is_elevated) << where;
}

// The middle of a window, in screen coordinates.
POINT centre_of(HWND window) {
    RECT box{};
    GetWindowRect(window, &box);
    return {(box.left + box.right) / 2, (box.top + box.bottom) / 2};
}

}  // namespace

// Each change of the window in front is seen by the very next look, whether or not the
// system's notification has arrived: the engine must never press into the window before.
TEST(ForegroundWatch, TheNextLookAfterAForegroundChangeNamesTheNewWindow) {
    ProbeWindow first(L"DRAVOLIN Watch First 41b7");
    ProbeWindow second(L"DRAVOLIN Watch Second 41b7", {200, 150, 600, 450});
    Notepad notepad;
    ASSERT_NE(first.handle, nullptr);
    ASSERT_NE(second.handle, nullptr);
    ASSERT_NE(notepad.window, nullptr) << "Notepad's window never appeared";

    Win32Windowing windowing;
    windowing.foreground();  // the watch starts with the first look

    struct Case {
        const char* name;
        HWND window;
        const char* title;  // nullptr: the other process's, whatever its language calls it
        bool own;
    };
    const Case cases[] = {
        {"first", first.handle, "DRAVOLIN Watch First 41b7", true},
        {"notepad", notepad.window, nullptr, false},
        {"second", second.handle, "DRAVOLIN Watch Second 41b7", true},
        {"first again", first.handle, "DRAVOLIN Watch First 41b7", true},
        {"notepad again", notepad.window, nullptr, false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(bring_to_front(c.window)) << c.name;
        ForegroundReading watched = windowing.foreground();
        if (c.title != nullptr) {
            EXPECT_EQ(watched.title, c.title) << c.name;
        }
        EXPECT_FALSE(watched.title.empty()) << c.name;
        EXPECT_EQ(watched.is_own, std::optional<bool>(c.own)) << c.name;
        expect_same(watched, direct_reading(), c.name);
    }
}

// A title changed while the window stays in front reaches the look after a short while, for a
// window of this process and for another process's, and again after a second change.
TEST(ForegroundWatch, FollowsTheTitleOfTheWindowInFront) {
    ProbeWindow own(L"DRAVOLIN Watch Named 41b7");
    Notepad notepad;
    ASSERT_NE(own.handle, nullptr);
    ASSERT_NE(notepad.window, nullptr) << "Notepad's window never appeared";
    Win32Windowing windowing;

    struct Case {
        const char* name;
        HWND window;
    };
    const Case cases[] = {{"own", own.handle}, {"notepad", notepad.window}};
    for (const Case& c : cases) {
        ASSERT_TRUE(bring_to_front(c.window)) << c.name;
        windowing.foreground();
        for (const char* title : {"DRAVOLIN Renamed Once 41b7", "DRAVOLIN Renamed Twice 41b7"}) {
            std::wstring wide(title, title + std::char_traits<char>::length(title));
            ASSERT_TRUE(SetWindowTextW(c.window, wide.c_str())) << c.name;
            EXPECT_TRUE(pump_until([&] { return windowing.foreground().title == title; }, 10s))
                << c.name << ": still \"" << windowing.foreground().title << "\" for " << title;
        }
        EXPECT_EQ(GetForegroundWindow(), c.window) << c.name << " left the front meanwhile";
    }
}

// A click lands on the window under the pointer, whichever window is in front.
TEST(ForegroundWatch, TellsWhetherThePointerIsOverAWindowOfThisProgram) {
    ProbeWindow own(L"DRAVOLIN Pointer Probe 41b7", {100, 100, 400, 400});
    Notepad notepad;
    ASSERT_NE(own.handle, nullptr);
    ASSERT_NE(notepad.window, nullptr) << "Notepad's window never appeared";
    SetWindowPos(notepad.window, nullptr, 600, 100, 400, 300, SWP_NOZORDER);
    ASSERT_TRUE(bring_to_front(own.handle));
    Win32Windowing windowing;

    struct Case {
        const char* name;
        POINT where;
        std::optional<bool> own;  // nothing: anything but true
    };
    const Case cases[] = {
        {"own window", centre_of(own.handle), true},
        {"notepad behind", centre_of(notepad.window), false},
        {"empty desktop", {1200, 1000}, std::nullopt},
        {"own window again", centre_of(own.handle), true},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(SetCursorPos(c.where.x, c.where.y)) << c.name;
        // The pointer's move reaches the system's own idea of it through the display.
        pump_until(
            [&] {
                POINT now{};
                return GetCursorPos(&now) && now.x == c.where.x && now.y == c.where.y;
            },
            5s);
        std::optional<bool> answer = windowing.pointer_window_is_own();
        if (c.own) {
            EXPECT_EQ(answer, c.own) << c.name;
        } else {
            EXPECT_NE(answer, std::optional<bool>(true)) << c.name;
        }
        EXPECT_EQ(GetForegroundWindow(), own.handle) << c.name << ": the front changed";
    }
}

// The watch's thread ends with its backend, also right after a burst of notifications, and a
// backend that never looked starts no thread to end.
TEST(ForegroundWatch, EndsCleanlyWhileNotificationsArrive) {
    ProbeWindow own(L"DRAVOLIN Watch Ending 41b7");
    ASSERT_NE(own.handle, nullptr);
    ASSERT_TRUE(bring_to_front(own.handle));
    for (int round = 0; round < 10; ++round) {
        Win32Windowing windowing;
        if (round % 2 == 1) continue;  // never looked
        EXPECT_EQ(windowing.foreground().title, "DRAVOLIN Watch Ending 41b7");
        for (int i = 0; i < 20; ++i) {
            SetWindowTextW(own.handle, (L"DRAVOLIN Watch Ending " + std::to_wstring(i)).c_str());
        }
        SetWindowTextW(own.handle, L"DRAVOLIN Watch Ending 41b7");
    }
}
