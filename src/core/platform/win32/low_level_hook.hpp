#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <thread>

namespace dravolin::win32 {

// One event as a low-level hook saw it: the message and the fields of KBDLLHOOKSTRUCT or
// MSLLHOOKSTRUCT that the listeners need.
struct HookEvent {
    WPARAM message = 0;
    DWORD vk_code = 0;
    DWORD scan_code = 0;
    DWORD flags = 0;
    POINT point{};
    DWORD mouse_data = 0;
    ULONG_PTR extra_info = 0;
};

// A WH_KEYBOARD_LL or WH_MOUSE_LL hook on a thread of its own, which runs the message loop that
// Windows calls the hook from. Windows silently removes a low-level hook whose procedure takes
// too long, so the procedure only copies the event into a queue; a second thread takes events
// from the queue and calls the handler, where waiting is harmless. Events that carry this
// program's injection marker are dropped.
class LowLevelHook {
  public:
    enum class Kind { keyboard, mouse };
    using Handler = std::function<void(const HookEvent& event)>;

    LowLevelHook() = default;
    ~LowLevelHook();
    LowLevelHook(const LowLevelHook&) = delete;
    LowLevelHook& operator=(const LowLevelHook&) = delete;

    // false, with one log line, when the hook cannot be installed.
    bool start(Kind kind, Handler handler);
    // Removes the hook and ends both threads; waits for them unless called from the handler.
    void stop();

    struct State;

  private:
    std::shared_ptr<State> _state;
    std::thread _hook_thread;
    std::thread _dispatch_thread;
};

}  // namespace dravolin::win32
