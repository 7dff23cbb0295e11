/*
 * Runs a keyboard or mouse low-level hook on one thread and its handler on another, with a queue
 * between them. The hook procedures push copies of events; the dispatch loop pops them in order,
 * skips those bearing the injection marker and hands the rest to the handler. Both threads hold
 * the same State through a shared pointer, so it lasts until the last of them lets go. start()
 * waits for the hook thread's verdict before it makes the dispatch thread, and stop() ends them in
 * that same order.
 */
#include "core/platform/win32/low_level_hook.hpp"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <future>
#include <mutex>
#include <optional>
#include <string>

#include "core/log.hpp"
#include "core/platform/injection.hpp"
#include "core/platform/listeners.hpp"
#include "core/platform/thread_priority.hpp"

namespace dravolin::win32 {

namespace {

const std::string LOG_TAG = "[Hooks] ";

// Closing is final: later pushes are dropped, and events still waiting are discarded rather than
// delivered.
class EventQueue {
  public:
    void push(const HookEvent& event) {
        {
            std::lock_guard lock(_mutex);
            if (_closed) return;
            _events.push_back(event);
        }
        // Notifying after the lock is released spares the woken thread from blocking on the mutex
        // at once.
        _ready.notify_one();
    }

    // The next event; nothing once the queue is closed.
    std::optional<HookEvent> pop() {
        std::unique_lock lock(_mutex);
        // The condition is checked before sleeping and after each wake-up, so an event pushed
        // earlier is not missed and a spurious wake-up does no harm.
        _ready.wait(lock, [&] { return _closed || !_events.empty(); });
        if (_closed) return std::nullopt;
        HookEvent event = _events.front();
        _events.pop_front();
        return event;
    }

    void close() {
        {
            std::lock_guard lock(_mutex);
            _closed = true;
            _events.clear();
        }
        _ready.notify_all();
    }

  private:
    std::mutex _mutex;
    std::condition_variable _ready;
    std::deque<HookEvent> _events;
    bool _closed = false;
};

// The queue of the hook installed on the current thread. Windows calls a low-level hook on the
// thread that installed it, so each hook thread finds its own queue here.
thread_local EventQueue* t_queue = nullptr;

bool is_reported_message(WPARAM message) {
    switch (message) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
        case WM_XBUTTONDOWN:
        case WM_XBUTTONUP:
        case WM_MOUSEWHEEL:
        case WM_MOUSEHWHEEL:
            return true;
        default:
            return false;  // moves are not clicks: not even queued
    }
}

LRESULT CALLBACK keyboard_proc(int code, WPARAM wparam, LPARAM lparam) {
    if (code == HC_ACTION && t_queue) {
        const auto& info = *reinterpret_cast<const KBDLLHOOKSTRUCT*>(lparam);
        // The push can throw when memory runs out, and no exception may unwind into Windows; the
        // event is then lost to the handler only.
        try {
            t_queue->push(
                {wparam, info.vkCode, info.scanCode, info.flags, {}, 0, info.dwExtraInfo});
        } catch (...) {
        }
    }
    // The event goes on to the next hook in every case; returning a nonzero value here instead
    // would keep the key from the rest of the system.
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

LRESULT CALLBACK mouse_proc(int code, WPARAM wparam, LPARAM lparam) {
    if (code == HC_ACTION && t_queue && is_reported_message(wparam)) {
        const auto& info = *reinterpret_cast<const MSLLHOOKSTRUCT*>(lparam);
        try {
            t_queue->push({wparam, 0, 0, info.flags, info.pt, info.mouseData, info.dwExtraInfo});
        } catch (...) {
        }
    }
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

}  // namespace

struct LowLevelHook::State {
    Kind kind = Kind::keyboard;
    Handler handler;
    EventQueue queue;
    std::atomic<DWORD> hook_thread_id{0};
    std::atomic<bool> stopping{false};

    // Installs the hook and runs the message loop until WM_QUIT.
    void run_hook(std::promise<DWORD>& installed) {
        raise_current_thread_priority(ThreadPriority::time_critical);
        MSG message;
        // Makes the thread's message queue, so that WM_QUIT can be posted to it.
        PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
        t_queue = &queue;
        HHOOK hook =
            kind == Kind::keyboard
                ? SetWindowsHookExW(WH_KEYBOARD_LL, keyboard_proc, GetModuleHandleW(nullptr), 0)
                : SetWindowsHookExW(WH_MOUSE_LL, mouse_proc, GetModuleHandleW(nullptr), 0);
        // Stored before the promise is fulfilled, because start() may return right after that and
        // stop() needs the id to post WM_QUIT.
        hook_thread_id = GetCurrentThreadId();
        installed.set_value(hook ? 0 : GetLastError());
        if (!hook) return;
        // GetMessageW returns 0 for WM_QUIT and -1 on an error, so the comparison with 0 ends the
        // loop for both.
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        UnhookWindowsHookEx(hook);
    }

    void run_dispatch() {
        raise_current_thread_priority(ThreadPriority::high);
        while (auto event = queue.pop()) {
            // stop() sets the flag before it joins the hook thread, so a backlog is not worked off
            // in the meantime.
            if (stopping) return;
            if (event->extra_info == INJECTED_EVENT_MARKER) continue;  // this program's own input
            try {
                // An exception from the handler costs only this event; the loop goes on with the
                // next.
                handler(*event);
            } catch (const std::exception& error) {
                log_line(LOG_TAG + "Error in listener handler: " + error.what());
            } catch (...) {
                log_line(LOG_TAG + "Error in listener handler: unknown error");
            }
        }
    }
};

LowLevelHook::~LowLevelHook() {
    stop();
}

bool LowLevelHook::start(Kind kind, Handler handler) {
    // A second start() while running fails and leaves the current hook as it is; _state is set
    // only on success, so a failed start can be tried again.
    if (_state) return false;
    auto state = std::make_shared<State>();
    state->kind = kind;
    state->handler = std::move(handler);
    auto installed = std::make_shared<std::promise<DWORD>>();
    auto error = installed->get_future();
    _hook_thread = std::thread([state, installed] {
        try {
            state->run_hook(*installed);
        } catch (...) {
            log_line(LOG_TAG + "Hook thread stopped: unexpected error");
            try {
                // start() holds the promise too, so without a value here it would wait forever
                // when the hook thread fails early.
                installed->set_value(ERROR_GEN_FAILURE);
            } catch (...) {  // the hook had been installed already
            }
        }
    });
    // Blocks until the hook thread reports: 0 means installed, any other value is the error code.
    // With code 5, for example, the finished thread is joined, "error 5" is logged and the result
    // is false.
    if (DWORD code = error.get(); code != 0) {
        _hook_thread.join();
        log_line(LOG_TAG + "Cannot install the low-level " +
                 (kind == Kind::keyboard ? "keyboard" : "mouse") + " hook (error " +
                 std::to_string(code) + "): global listeners are unavailable");
        return false;
    }
    try {
        _dispatch_thread = std::thread([state] {
            try {
                state->run_dispatch();
            } catch (...) {
                log_line(LOG_TAG + "Listener stopped: unexpected error");
            }
        });
    } catch (...) {
        // No dispatch thread: remove the hook and end its thread, which would otherwise be left
        // joinable with nothing to stop it (its handle's destructor would end the process).
        _state = state;
        stop();
        throw;
    }
    _state = state;
    return true;
}

void LowLevelHook::stop() {
    if (!_state) return;
    _state->stopping = true;
    PostThreadMessageW(_state->hook_thread_id, WM_QUIT, 0, 0);
    if (_hook_thread.joinable()) _hook_thread.join();
    // Closed only after the hook thread has ended, so nothing pushes any more; this wakes a
    // dispatch thread waiting in pop().
    _state->queue.close();
    join_or_detach(_dispatch_thread);
    _state.reset();
}

}  // namespace dravolin::win32
