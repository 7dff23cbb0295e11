#include "core/platform/win32/foreground_watch.hpp"

#include "core/platform/win32/window_reading.hpp"

namespace dravolin::win32 {

namespace {

// Posted to the watch's thread when the window in front may have changed.
constexpr UINT FOREGROUND_MOVED = WM_APP + 1;

// The watch whose thread this is: a WinEvent procedure gets no context of its own.
thread_local ForegroundWatch* t_watch = nullptr;

// Out of context: the system calls this from the watch thread's message loop. A foreground change
// is queued, so that the hooks are changed from the loop rather than inside a hook procedure.
void CALLBACK on_win_event(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD,
                           DWORD) {
    if (t_watch == nullptr) return;
    if (event == EVENT_SYSTEM_FOREGROUND) {
        PostThreadMessageW(GetCurrentThreadId(), FOREGROUND_MOVED, 0, 0);
    } else if (event == EVENT_OBJECT_NAMECHANGE && object == OBJID_WINDOW &&
               child == CHILDID_SELF) {
        t_watch->on_name_change(window);
    }
}

}  // namespace

ForegroundWatch::ForegroundWatch() {
    try {
        std::promise<void> started;
        std::future<void> ready = started.get_future();
        _thread = std::thread([this, &started] {
            try {
                _run(started);
            } catch (...) {
                // Nothing throws past the handlers; a thread must never end the process.
            }
        });
        ready.wait();
    } catch (...) {
        // No thread: every reader reads the window in front itself.
    }
}

ForegroundWatch::~ForegroundWatch() {
    if (!_thread.joinable()) return;
    while (!PostThreadMessageW(_thread_id, WM_QUIT, 0, 0) &&
           GetLastError() == ERROR_NOT_ENOUGH_QUOTA) {
        Sleep(1);  // a full queue drains
    }
    _thread.join();
}

ForegroundReading ForegroundWatch::reading() {
    std::lock_guard lock(_mutex);
    HWND window = GetForegroundWindow();
    if (!_cached || window != _window) {
        // The notification has not come yet, or will not: never answer for the window before.
        _store(window);
        if (_thread_id != 0) PostThreadMessageW(_thread_id, FOREGROUND_MOVED, 0, 0);
    } else if (std::chrono::steady_clock::now() - _title_read_at > TITLE_MAX_AGE) {
        _store_title();
    }
    return _reading;
}

void ForegroundWatch::on_foreground_change() {
    try {
        HWND window = GetForegroundWindow();
        _follow_names_of(window);
        std::lock_guard lock(_mutex);
        if (!_cached || window != _window) {
            _store(window);
        } else {
            _store_title();  // renamed before its name changes were heard
        }
    } catch (...) {
        // Out of memory: the cache stays, and readers refresh it.
    }
}

void ForegroundWatch::on_name_change(HWND window) {
    try {
        std::lock_guard lock(_mutex);
        if (_cached && window == _window) _store_title();
    } catch (...) {
        // Out of memory: the title stays as it was.
    }
}

void ForegroundWatch::_run(std::promise<void>& started) {
    MSG message;
    // Makes the thread's message queue, so that messages can be posted to it from now on.
    PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    t_watch = this;
    _thread_id = GetCurrentThreadId();
    HWINEVENTHOOK foreground_hook =
        SetWinEventHook(EVENT_SYSTEM_FOREGROUND, EVENT_SYSTEM_FOREGROUND, nullptr, on_win_event, 0,
                        0, WINEVENT_OUTOFCONTEXT);
    started.set_value();
    on_foreground_change();  // the window already in front
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.hwnd == nullptr && message.message == FOREGROUND_MOVED) {
            on_foreground_change();
        } else {
            DispatchMessageW(&message);
        }
    }
    if (_name_hook != nullptr) UnhookWinEvent(_name_hook);
    if (foreground_hook != nullptr) UnhookWinEvent(foreground_hook);
}

// Name changes are asked of the window's own thread: a hook on every process would wake this
// thread for every caption, tooltip and list item renamed anywhere on the desktop.
void ForegroundWatch::_follow_names_of(HWND window) {
    DWORD process = 0;
    DWORD thread = window != nullptr ? GetWindowThreadProcessId(window, &process) : 0;
    if (thread == _name_thread) return;
    if (_name_hook != nullptr) UnhookWinEvent(_name_hook);
    _name_hook = nullptr;
    _name_thread = 0;
    if (thread == 0) return;
    _name_hook = SetWinEventHook(EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_NAMECHANGE, nullptr,
                                 on_win_event, process, thread, WINEVENT_OUTOFCONTEXT);
    if (_name_hook != nullptr) _name_thread = thread;
}

void ForegroundWatch::_store(HWND window) {
    _reading = read_window(window);
    _window = window;
    _cached = true;
    _title_read_at = std::chrono::steady_clock::now();
}

void ForegroundWatch::_store_title() {
    _reading.title = _window != nullptr ? window_title(_window) : std::string();
    _title_read_at = std::chrono::steady_clock::now();
}

}  // namespace dravolin::win32
