#pragma once

// Real windows on Wine's desktop that several Windows test programs bring to the front: one of
// this process, and Wine's own Notepad as another process's.

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace dravolin::test_windows {

// Runs `condition` until it holds, pumping this thread's messages; false after `timeout`.
template <typename Condition>
bool pump_until(Condition condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Brings `window` to the front and waits until it is there; false after a generous wait.
inline bool bring_to_front(HWND window) {
    return pump_until(
        [window] {
            SetForegroundWindow(window);
            return GetForegroundWindow() == window;
        },
        std::chrono::seconds(10));
}

// A real, shown top-level window of this thread.
class ProbeWindow {
  public:
    explicit ProbeWindow(const wchar_t* title, RECT place = {100, 100, 500, 400}) {
        HINSTANCE instance = GetModuleHandleW(nullptr);
        WNDCLASSEXW window_class{};
        window_class.cbSize = sizeof(window_class);
        window_class.lpfnWndProc = DefWindowProcW;
        window_class.hInstance = instance;
        window_class.lpszClassName = L"DravolinProbe";
        RegisterClassExW(&window_class);  // fails harmlessly for the second window
        handle = CreateWindowExW(0, L"DravolinProbe", title, WS_OVERLAPPEDWINDOW, place.left,
                                 place.top, place.right - place.left, place.bottom - place.top,
                                 nullptr, nullptr, instance, nullptr);
        if (handle != nullptr) ShowWindow(handle, SW_SHOW);
    }
    ~ProbeWindow() {
        if (handle != nullptr) DestroyWindow(handle);
    }
    ProbeWindow(const ProbeWindow&) = delete;
    ProbeWindow& operator=(const ProbeWindow&) = delete;

    HWND handle = nullptr;
};

// Notepad, with a file open or a new one; closed (or ended) when the test is over.
class Notepad {
  public:
    explicit Notepad(const std::filesystem::path& file = {}) {
        std::wstring command = L"notepad.exe";
        if (!file.empty()) command += L" \"" + file.wstring() + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        const std::wstring folder = file.parent_path().wstring();
        if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                            folder.empty() ? nullptr : folder.c_str(), &startup, &_process)) {
            return;
        }
        WaitForInputIdle(_process.hProcess, 10000);
        pump_until([this] { return (window = _find_window()) != nullptr; },
                   std::chrono::seconds(20));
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

}  // namespace dravolin::test_windows
