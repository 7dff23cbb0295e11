#pragma once

#include <windows.h>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include "core/platform/windowing.hpp"

namespace dravolin::win32 {

// Keeps the latest reading of the window in front, so that the engine's look before every press
// costs one GetForegroundWindow and a copy. A thread of its own hears the system's
// EVENT_SYSTEM_FOREGROUND and the name changes of the window in front (EVENT_OBJECT_NAMECHANGE,
// asked of that window's thread only) and reads the window again: the elevation check, which opens
// the window's process, runs once per foreground change instead of once per press.
// Notifications can come late or not at all (Wine 8 sends none), so a reader whose
// GetForegroundWindow differs from the cached window reads the new one at once, and a title older
// than TITLE_MAX_AGE is read again: a window's process never changes, its title may.
class ForegroundWatch {
  public:
    ForegroundWatch();
    ~ForegroundWatch();
    ForegroundWatch(const ForegroundWatch&) = delete;
    ForegroundWatch& operator=(const ForegroundWatch&) = delete;

    // How stale a title may be where no name change is heard.
    static constexpr std::chrono::milliseconds TITLE_MAX_AGE{200};

    // The window in front now; any thread.
    ForegroundReading reading();

    // Called on the watch's thread from its notifications.
    void on_foreground_change();
    void on_name_change(HWND window);

  private:
    void _run(std::promise<void>& started);
    // Hears the name changes of `window` through its thread alone.
    void _follow_names_of(HWND window);
    // Reads `window` anew into the cache, or only its title; the caller holds _mutex.
    void _store(HWND window);
    void _store_title();

    // The cache, guarded by _mutex.
    std::mutex _mutex;
    bool _cached = false;
    HWND _window = nullptr;  // the window _reading describes
    ForegroundReading _reading;
    std::chrono::steady_clock::time_point _title_read_at;

    // The watch's thread, and what only it touches.
    std::thread _thread;
    DWORD _thread_id = 0;
    HWINEVENTHOOK _name_hook = nullptr;
    DWORD _name_thread = 0;  // the thread whose window names _name_hook hears
};

}  // namespace dravolin::win32
