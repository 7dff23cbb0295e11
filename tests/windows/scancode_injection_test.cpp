#include "core/platform/win32/scancode_injection.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/engine/input_handler.hpp"

using dravolin::Humanizer;
using dravolin::InputHandler;
using dravolin::ScancodeInjection;
using namespace std::chrono_literals;

namespace {

// One event as a low-level hook saw it.
struct Seen {
    bool is_mouse;
    WPARAM message;
    DWORD code;  // keyboard: scan code; mouse: HIWORD(mouseData), the X button
    DWORD vk;    // keyboard: virtual-key code
    DWORD flags;
    ULONG_PTR extra_info;
};

// Low-level keyboard and mouse hooks on a thread of their own, which pumps messages as the
// system requires of a thread that owns such hooks.
class HookRecorder {
  public:
    HookRecorder() {
        instance = this;
        _thread = std::thread([this] { _run(); });
        std::unique_lock lock(_mutex);
        _changed.wait(lock, [this] { return _ready; });
    }

    ~HookRecorder() {
        PostThreadMessageW(_thread_id, WM_QUIT, 0, 0);
        _thread.join();
        instance = nullptr;
    }

    bool ok() const { return _hooked; }

    std::vector<Seen> seen() {
        std::lock_guard lock(_mutex);
        return _seen;
    }

    void clear() {
        std::lock_guard lock(_mutex);
        _seen.clear();
    }

    bool wait_for(std::size_t count, std::chrono::milliseconds timeout) {
        std::unique_lock lock(_mutex);
        return _changed.wait_for(lock, timeout, [&] { return _seen.size() >= count; });
    }

  private:
    static LRESULT CALLBACK keyboard_hook(int code, WPARAM message, LPARAM data) {
        if (code == HC_ACTION) {
            auto* event = reinterpret_cast<KBDLLHOOKSTRUCT*>(data);
            instance->_add(
                {false, message, event->scanCode, event->vkCode, event->flags, event->dwExtraInfo});
        }
        return CallNextHookEx(nullptr, code, message, data);
    }

    static LRESULT CALLBACK mouse_hook(int code, WPARAM message, LPARAM data) {
        if (code == HC_ACTION && message != WM_MOUSEMOVE) {
            auto* event = reinterpret_cast<MSLLHOOKSTRUCT*>(data);
            instance->_add(
                {true, message, HIWORD(event->mouseData), 0, event->flags, event->dwExtraInfo});
        }
        return CallNextHookEx(nullptr, code, message, data);
    }

    void _add(const Seen& seen) {
        {
            std::lock_guard lock(_mutex);
            _seen.push_back(seen);
        }
        _changed.notify_all();
    }

    void _run() {
        MSG message;
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);  // creates this thread's queue
        HINSTANCE module = GetModuleHandleW(nullptr);
        HHOOK keyboard = SetWindowsHookExW(WH_KEYBOARD_LL, keyboard_hook, module, 0);
        HHOOK mouse = SetWindowsHookExW(WH_MOUSE_LL, mouse_hook, module, 0);
        {
            std::lock_guard lock(_mutex);
            _thread_id = GetCurrentThreadId();
            _hooked = keyboard != nullptr && mouse != nullptr;
            _ready = true;
        }
        _changed.notify_all();
        while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
        if (keyboard != nullptr) UnhookWindowsHookEx(keyboard);
        if (mouse != nullptr) UnhookWindowsHookEx(mouse);
    }

    static inline HookRecorder* instance = nullptr;
    std::thread _thread;
    DWORD _thread_id = 0;
    bool _ready = false;
    bool _hooked = false;
    std::mutex _mutex;
    std::condition_variable _changed;
    std::vector<Seen> _seen;
};

class ScancodeInjectionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(hooks.ok()) << "low-level hooks refused";
        handler = std::make_unique<InputHandler>(&humanizer, std::make_unique<ScancodeInjection>());
    }

    // The `count` events one action produced (a down and an up by default), all marked as this
    // program's own.
    std::vector<Seen> pressed(const std::string& action, std::size_t count = 2) {
        hooks.clear();
        handler->perform_action(action, 0.01);
        EXPECT_TRUE(hooks.wait_for(count, 5s)) << action;
        hooks.wait_for(count + 1, 100ms);  // a stray event would show in the caller's checks
        auto seen = hooks.seen();
        for (const Seen& event : seen) {
            EXPECT_EQ(event.extra_info, dravolin::INJECTED_EVENT_MARKER) << action;
        }
        return seen;
    }

    HookRecorder hooks;
    Humanizer humanizer;
    std::unique_ptr<InputHandler> handler;
};

}  // namespace

// The scan code carries the key; the virtual key beside it is what Wine reads.
TEST_F(ScancodeInjectionTest, KeysArriveAsScanCodesWithTheExtendedFlagWhereNeeded) {
    struct Case {
        const char* action;
        DWORD scan_code;
        DWORD vk;
        bool extended;
    };
    const Case cases[] = {
        {"a", 0x1E, 'A', false},
        {"Return", 0x1C, VK_RETURN, false},
        {"spacebar", 0x39, VK_SPACE, false},
        {"F5", 0x3F, VK_F5, false},
        {"l-shift", 0x2A, VK_LSHIFT, false},
        {"vk_66", 0x30, 'B', false},
        {"up", 0x48, VK_UP, true},
        {"left", 0x4B, VK_LEFT, true},
        {"r-ctrl", 0x1D, VK_RCONTROL, true},
        {"pgdn", 0x51, VK_NEXT, true},
        {"delete", 0x53, VK_DELETE, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        auto seen = pressed(c.action);
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0].message, static_cast<WPARAM>(WM_KEYDOWN));
        EXPECT_EQ(seen[1].message, static_cast<WPARAM>(WM_KEYUP));
        for (const Seen& event : seen) {
            EXPECT_FALSE(event.is_mouse);
            EXPECT_EQ(event.code, c.scan_code);
            EXPECT_EQ(event.vk, c.vk);
            EXPECT_EQ((event.flags & LLKHF_EXTENDED) != 0, c.extended);
            EXPECT_NE(event.flags & LLKHF_INJECTED, 0u);
        }
    }
}

TEST_F(ScancodeInjectionTest, ButtonsAndExtraButtonsClickWithoutMovingThePointer) {
    struct Case {
        const char* action;
        UINT down;
        UINT up;
        DWORD x_button;
    };
    const Case cases[] = {
        {"left_click", WM_LBUTTONDOWN, WM_LBUTTONUP, 0},
        {"mouse_right", WM_RBUTTONDOWN, WM_RBUTTONUP, 0},
        {"Middle Click", WM_MBUTTONDOWN, WM_MBUTTONUP, 0},
        {"mouse_4", WM_XBUTTONDOWN, WM_XBUTTONUP, XBUTTON1},
        {"mouse_5", WM_XBUTTONDOWN, WM_XBUTTONUP, XBUTTON2},
    };
    POINT before{};
    GetCursorPos(&before);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        auto seen = pressed(c.action);
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0].message, static_cast<WPARAM>(c.down));
        EXPECT_EQ(seen[1].message, static_cast<WPARAM>(c.up));
        for (const Seen& event : seen) {
            EXPECT_TRUE(event.is_mouse);
            EXPECT_EQ(event.code, c.x_button);
        }
    }
    POINT after{};
    GetCursorPos(&after);
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);
}

// A chord's modifiers go down by scan code in the order written, around its key, and come up in
// reverse; the wheel turns one notch (WHEEL_DELTA, signed by the way it turns) a press, with
// no event for the release.
TEST_F(ScancodeInjectionTest, ChordsAndWheelNotchesArriveInOrder) {
    struct Event {
        WPARAM message;
        DWORD code;  // keyboard: scan code; mouse: the signed turn in mouseData's high word
        bool extended;
    };
    const WPARAM DOWN = WM_KEYDOWN, UP = WM_KEYUP;
    struct Case {
        const char* action;
        std::vector<Event> events;
    };
    const Case cases[] = {
        {"shift+a",
         {{DOWN, 0x2A, false}, {DOWN, 0x1E, false}, {UP, 0x1E, false}, {UP, 0x2A, false}}},
        {"r-ctrl+shift+f5",
         {{DOWN, 0x1D, true},
          {DOWN, 0x2A, false},
          {DOWN, 0x3F, false},
          {UP, 0x3F, false},
          {UP, 0x2A, false},
          {UP, 0x1D, true}}},
        {"r-shift+up",
         {{DOWN, 0x36, false}, {DOWN, 0x48, true}, {UP, 0x48, true}, {UP, 0x36, false}}},
        {"wheel_up", {{WM_MOUSEWHEEL, WHEEL_DELTA, false}}},
        {"wheel_down", {{WM_MOUSEWHEEL, static_cast<WORD>(-WHEEL_DELTA), false}}},
        {"wheel_right", {{WM_MOUSEHWHEEL, WHEEL_DELTA, false}}},
        {"wheel_left", {{WM_MOUSEHWHEEL, static_cast<WORD>(-WHEEL_DELTA), false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        auto seen = pressed(c.action, c.events.size());
        ASSERT_EQ(seen.size(), c.events.size());
        for (std::size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i].message, c.events[i].message) << i;
            EXPECT_EQ(seen[i].code, c.events[i].code) << i;
            if (!seen[i].is_mouse) {
                EXPECT_EQ((seen[i].flags & LLKHF_EXTENDED) != 0, c.events[i].extended) << i;
            }
        }
    }
}

// Asked without pressing, the backend answers as the press then does, on the current layout.
TEST_F(ScancodeInjectionTest, CanPressAnswersAsThePressDoes) {
    const std::pair<const char*, bool> cases[] = {
        {"a", true},           {"Return", true},     {"spacebar", true},     {"pgdn", true},
        {"vk_66", true},       {"left_click", true}, {"Middle Click", true}, {"mouse_4", true},
        {"notakey", false},    {"ctrl+foo", false},  {"???", false},         {"vk_999", false},
        {"mouse_9", false},    {"ab", false},        {" ", false},           {"ctrl+a", true},
        {"alt+mouse_4", true}, {"wheel_down", true}, {"ctrl+shift", false},
    };
    for (const auto& [action, pressable] : cases) {
        SCOPED_TRACE(action);
        hooks.clear();
        EXPECT_EQ(handler->can_press(action), pressable);
        EXPECT_FALSE(hooks.wait_for(1, 50ms)) << "asking sends nothing";
        EXPECT_EQ(handler->perform_action(action, 0.0), pressable);
        // A down and an up for each key of a chord; a wheel notch is one event.
        const dravolin::Key key = dravolin::Key::parse_action(action);
        const std::size_t events = key.is_wheel() ? 1 : 2 * key.parts().size();
        EXPECT_EQ(hooks.wait_for(events, pressable ? 5s : 100ms), pressable);
    }
}

TEST(ScancodeKeyNames, NamesWithoutAKeyAreRefusedAndSendNothing) {
    ScancodeInjection injection;
    for (const char* name : {"nosuchkey", "vk_0", "vk_255", "vk_x", "mouse_6", "ab", "\x01"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(ScancodeInjection::key_for(name).has_value());
        EXPECT_FALSE(injection.key_down(name));
    }
    EXPECT_FALSE(injection.button_down("mouse_left"));
}

// Every special key through this backend: name, typed key, the virtual key it is sent as, the
// key the hook listener reports for that virtual key, and that key's name back to the same
// virtual key. Keys without a scan code on the layout (media keys, F13 and up under Wine) are
// refused by a press as well, so only those may be missing.
TEST(ScancodeKeyNames, EverySpecialKeyRoundTripsThroughItsVirtualKey) {
    for (const dravolin::SpecialKeyRow& row : dravolin::special_key_rows()) {
        const std::string name = dravolin::display_name(row.key);
        SCOPED_TRACE(name);
        auto stroke = ScancodeInjection::key_for(name);
        if (!stroke) {
            EXPECT_TRUE(row.display.empty()) << "a key with a display name has a scan code";
            continue;
        }
        EXPECT_EQ(stroke->virtual_key, row.virtual_key);
        auto reported = dravolin::special_key_for_virtual_key(stroke->virtual_key);
        ASSERT_TRUE(reported.has_value());
        auto back = ScancodeInjection::key_for(dravolin::display_name(*reported));
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->virtual_key, stroke->virtual_key);
    }
    ScancodeInjection injection;
    for (const dravolin::ButtonRow& row : dravolin::button_rows()) {
        EXPECT_TRUE(injection.can_press(dravolin::Key::button(row.button))) << row.display;
    }
    for (auto wheel : {dravolin::MouseWheel::up, dravolin::MouseWheel::down,
                       dravolin::MouseWheel::left, dravolin::MouseWheel::right}) {
        EXPECT_TRUE(injection.can_press(dravolin::Key::wheel(wheel))) << describe(wheel);
    }
    EXPECT_FALSE(injection.can_press(dravolin::Key::parse_key("ctrl+a")))
        << "a chord goes key by key through the handler";
}

TEST(ScancodePlatformSelection, HandlerPicksTheScanCodeBackend) {
    Humanizer humanizer;
    ::testing::internal::CaptureStdout();
    InputHandler handler(&humanizer);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "[InputHandler] Using SendInput scan codes (Windows - fastest)\n");
    EXPECT_EQ(handler.get_backend_info().dump(),
              R"({"backend":"scancode","platform":"win32","is_windows":true})");
}
