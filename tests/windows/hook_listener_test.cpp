// The real low-level hook listeners, under Wine, fed with SendInput.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/engine/precise_sleep.hpp"
#include "core/input/hotkey_capture_manager.hpp"
#include "core/platform/injection.hpp"
#include "core/platform/listeners.hpp"
#include "test_support.hpp"

using dravolin::INJECTED_EVENT_MARKER;
using dravolin::Key;
using dravolin::KeyboardHandlers;
using dravolin::ListenerKey;
using dravolin::MouseButton;
using dravolin::MouseHandlers;
using dravolin::test_support::wait_until;
using testing::ElementsAre;

namespace {

constexpr ULONG_PTR NO_MARKER = 0;

void send_key(WORD vk, ULONG_PTR extra_info) {
    INPUT inputs[2] = {};
    for (int i = 0; i < 2; ++i) {
        inputs[i].type = INPUT_KEYBOARD;
        inputs[i].ki.wVk = vk;
        inputs[i].ki.dwFlags = i == 0 ? 0 : KEYEVENTF_KEYUP;
        inputs[i].ki.dwExtraInfo = extra_info;
    }
    ASSERT_EQ(SendInput(2, inputs, sizeof(INPUT)), 2u);
}

void send_xbutton(WORD which, ULONG_PTR extra_info) {
    INPUT inputs[2] = {};
    for (int i = 0; i < 2; ++i) {
        inputs[i].type = INPUT_MOUSE;
        inputs[i].mi.mouseData = which;
        inputs[i].mi.dwFlags = i == 0 ? MOUSEEVENTF_XDOWN : MOUSEEVENTF_XUP;
        inputs[i].mi.dwExtraInfo = extra_info;
    }
    ASSERT_EQ(SendInput(2, inputs, sizeof(INPUT)), 2u);
}

void send_wheel(DWORD flags, int delta, ULONG_PTR extra_info) {
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.mouseData = static_cast<DWORD>(delta);
    input.mi.dwFlags = flags;
    input.mi.dwExtraInfo = extra_info;
    ASSERT_EQ(SendInput(1, &input, sizeof(INPUT)), 1u);
}

// What the listeners report, as text, in order.
class Reports {
  public:
    void add(const std::string& report) {
        std::lock_guard lock(_mutex);
        _reports.push_back(report);
    }
    std::vector<std::string> all() {
        std::lock_guard lock(_mutex);
        return _reports;
    }
    bool has(const std::string& report) {
        auto reports = all();
        return std::find(reports.begin(), reports.end(), report) != reports.end();
    }

  private:
    std::mutex _mutex;
    std::vector<std::string> _reports;
};

std::string key_report(const char* what, const ListenerKey& key) {
    return std::string(what) + " " + dravolin::describe(key);
}

std::unique_ptr<dravolin::KeyboardListener> start_keyboard(Reports& reports) {
    auto listener = dravolin::platform_listener_factory().keyboard();
    bool started = listener->start(KeyboardHandlers{
        [&reports](const ListenerKey& key) { reports.add(key_report("press", key)); },
        [&reports](const ListenerKey& key) { reports.add(key_report("release", key)); },
    });
    EXPECT_TRUE(started);
    return listener;
}

TEST(HookListeners, KeysWithoutTheMarkerAreReportedToEveryListenerAndMarkedOnesAreNot) {
    Reports first, second;
    auto first_listener = start_keyboard(first);
    auto second_listener = start_keyboard(second);
    send_key('A', INJECTED_EVENT_MARKER);
    send_key('B', NO_MARKER);
    send_key(VK_F8, NO_MARKER);
    send_key(VK_OEM_MINUS, NO_MARKER);
    for (Reports* reports : {&first, &second}) {
        ASSERT_TRUE(wait_until([&] { return reports->has("release '-'"); }));
        EXPECT_THAT(reports->all(), ElementsAre("press 'b'", "release 'b'", "press Key.f8",
                                                "release Key.f8", "press '-'", "release '-'"));
    }
    first_listener->stop();
    second_listener->stop();
}

TEST(HookListeners, KeyCodesCarryTheVirtualKeyCode) {
    std::mutex mutex;
    std::vector<ListenerKey> pressed;
    auto listener = dravolin::platform_listener_factory().keyboard();
    ASSERT_TRUE(listener->start(KeyboardHandlers{[&](const ListenerKey& key) {
                                                     std::lock_guard lock(mutex);
                                                     pressed.push_back(key);
                                                 },
                                                 {}}));
    send_key('Q', NO_MARKER);
    ASSERT_TRUE(wait_until([&] {
        std::lock_guard lock(mutex);
        return !pressed.empty();
    }));
    std::lock_guard lock(mutex);
    EXPECT_EQ(pressed[0], ListenerKey(dravolin::KeyCode{"q", 'Q'}));
    EXPECT_EQ(Key::from_report(pressed[0]).display_name(), "Q");
}

TEST(HookListeners, MouseButtonsWithoutTheMarkerAreReportedAndMarkedOnesAreNot) {
    Reports reports;
    auto listener = dravolin::platform_listener_factory().mouse();
    ASSERT_TRUE(listener->start(MouseHandlers{[&](int, int, MouseButton button, bool pressed) {
                                                  reports.add(Key::button(button).display_name() +
                                                              (pressed ? " down" : " up"));
                                              },
                                              {}}));
    send_xbutton(XBUTTON1, INJECTED_EVENT_MARKER);
    send_xbutton(XBUTTON2, NO_MARKER);
    ASSERT_TRUE(wait_until([&] { return reports.has("MOUSE_5 up"); }));
    EXPECT_THAT(reports.all(), ElementsAre("MOUSE_5 down", "MOUSE_5 up"));
}

// Each wheel message is one notch the way its delta's sign says; marked ones are this
// program's own.
TEST(HookListeners, WheelTurnsAreReportedByTheirSign) {
    Reports reports;
    auto listener = dravolin::platform_listener_factory().mouse();
    ASSERT_TRUE(listener->start(MouseHandlers{{}, [&](int, int, dravolin::MouseWheel wheel) {
                                                  reports.add(Key::wheel(wheel).display_name());
                                              }}));
    send_wheel(MOUSEEVENTF_WHEEL, WHEEL_DELTA, INJECTED_EVENT_MARKER);
    send_wheel(MOUSEEVENTF_WHEEL, -WHEEL_DELTA, NO_MARKER);
    send_wheel(MOUSEEVENTF_WHEEL, WHEEL_DELTA, NO_MARKER);
    send_wheel(MOUSEEVENTF_HWHEEL, -WHEEL_DELTA, NO_MARKER);
    send_wheel(MOUSEEVENTF_HWHEEL, WHEEL_DELTA, NO_MARKER);
    ASSERT_TRUE(wait_until([&] { return reports.has("WHEEL_RIGHT"); }));
    EXPECT_THAT(reports.all(), ElementsAre("WHEEL_DOWN", "WHEEL_UP", "WHEEL_LEFT", "WHEEL_RIGHT"));
    listener->stop();
}

TEST(HookListeners, TheHotkeyManagerToggleFiresOnlyForUnmarkedInput) {
    dravolin::HotkeyCaptureManager manager;
    Reports reports;
    manager.on_toggle([&] { reports.add("toggle"); });
    manager.on_hold_end([&] { reports.add("hold_end"); });
    manager.set_hotkey(dravolin::HotkeySlot::toggle, Key::parse_display_name("F8"));
    manager.set_hotkey(dravolin::HotkeySlot::hold, Key::parse_display_name("F9"));
    manager.set_enabled(dravolin::HotkeySlot::hold, true);
    ASSERT_TRUE(manager.start());
    send_key(VK_F8, INJECTED_EVENT_MARKER);
    send_key(VK_F8, NO_MARKER);
    send_key(VK_F9, NO_MARKER);
    ASSERT_TRUE(wait_until([&] { return reports.has("hold_end"); }));
    EXPECT_THAT(reports.all(), ElementsAre("toggle", "hold_end"));
    manager.stop();
}

}  // namespace
