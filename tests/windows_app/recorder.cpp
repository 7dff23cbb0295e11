// Watches the desktop's input the way another application would: low-level keyboard and mouse
// hooks in a process of their own, with a small window that can hold the focus.
//
// Usage: recorder.exe NAME...   (each NAME a letter key or "left", "right", "middle")
//
// Runs in the current folder until a file named "stop" appears there, then prints a report and
// ends with 0 when:
//   - every named key or button was pressed with the program's marker, and nothing else was;
//   - the marked holds lasted 10 to 40 ms (with the allowance for hook latency below);
//   - every key or button that went down, marked or not, came up again;
//   - marked input ended within a second of the last key press of the user (the stop hotkey).
// It prints "ready" once its hooks are in place; a line per finding follows at the end.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/platform/injection.hpp"

namespace {

struct Event {
    std::string name;  // "key:<vk>" or "button:<name>"
    bool down;
    bool marked;
    DWORD time;  // milliseconds, from the input queue
};

std::vector<Event> events;

// Holds from the input queue's own stamps, which count whole milliseconds. A hold seen here can
// be longer than the engine's by the time its SendInput of the down waited for the low-level
// hooks (the program's own and this one) to take the event, since the engine times the hold
// from that call's return; under Wine on a busy machine that wait reached 18 ms. So: none
// shorter than 10 ms and none beyond 60 ms; those beyond 40 ms are counted in the report.
constexpr DWORD SHORTEST_HOLD_MS = 10 - 1;
constexpr DWORD LONGEST_HOLD_MS = 40 + 2;
constexpr DWORD LONGEST_LATE_HOLD_MS = 60;
// The stop hotkey travels hook, dispatch thread, GUI thread; the engine then ends its action.
constexpr DWORD LONGEST_STOP_MS = 1000;

void print(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

std::string key_name(DWORD vk) {
    return "key:" + std::to_string(vk);
}

LRESULT CALLBACK keyboard_hook(int code, WPARAM message, LPARAM data) {
    if (code == HC_ACTION) {
        const auto* event = reinterpret_cast<const KBDLLHOOKSTRUCT*>(data);
        const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
        events.push_back({key_name(event->vkCode), down,
                          event->dwExtraInfo == dravolin::INJECTED_EVENT_MARKER, event->time});
    }
    return CallNextHookEx(nullptr, code, message, data);
}

LRESULT CALLBACK mouse_hook(int code, WPARAM message, LPARAM data) {
    if (code == HC_ACTION) {
        const auto* event = reinterpret_cast<const MSLLHOOKSTRUCT*>(data);
        const bool marked = event->dwExtraInfo == dravolin::INJECTED_EVENT_MARKER;
        auto add = [&](const char* button, bool down) {
            events.push_back({std::string("button:") + button, down, marked, event->time});
        };
        switch (message) {
            case WM_LBUTTONDOWN:
                add("left", true);
                break;
            case WM_LBUTTONUP:
                add("left", false);
                break;
            case WM_RBUTTONDOWN:
                add("right", true);
                break;
            case WM_RBUTTONUP:
                add("right", false);
                break;
            case WM_MBUTTONDOWN:
                add("middle", true);
                break;
            case WM_MBUTTONUP:
                add("middle", false);
                break;
            default:
                break;
        }
    }
    return CallNextHookEx(nullptr, code, message, data);
}

// "q" becomes the hook's name of the Q key; button names stay.
std::string expected_name(const std::string& name) {
    if (name == "left" || name == "right" || name == "middle") return "button:" + name;
    const SHORT scan = VkKeyScanW(static_cast<WCHAR>(name.at(0)));
    return key_name(LOBYTE(scan));
}

struct Presses {
    int count = 0;
    DWORD shortest = 0xFFFFFFFF;
    DWORD longest = 0;
    int late = 0;   // longer than 40 ms, within what hook latency explains
    int wrong = 0;  // shorter than 10 ms or far too long
};

// Marked input must end soon after the user's last key press, the stop hotkey.
bool check_stop() {
    std::optional<DWORD> last_user_down;
    std::optional<DWORD> last_marked;
    for (const Event& event : events) {
        if (event.marked) last_marked = event.time;
        if (!event.marked && event.down && event.name.rfind("key:", 0) == 0) {
            last_user_down = event.time;
        }
    }
    if (!last_user_down || !last_marked) return true;  // the other checks report these
    const long long after =
        static_cast<long long>(*last_marked) - static_cast<long long>(*last_user_down);
    print("marked input ended " + std::to_string(std::max(after, 0LL)) +
          " ms after the user's last key press");
    if (after <= LONGEST_STOP_MS) return true;
    print("FAIL marked input went on after the stop hotkey");
    return false;
}

// Pairs each down with the next up of the same key; anything left down is a failure.
bool check(const std::vector<std::string>& wanted) {
    bool ok = true;
    std::map<std::string, DWORD> held;
    std::map<std::string, Presses> marked;
    std::map<std::string, int> user_presses;
    for (const Event& event : events) {
        const std::string id = (event.marked ? "marked " : "user ") + event.name;
        if (event.down) {
            if (held.count(id) == 0) held[id] = event.time;  // a repeat keeps the first down
            continue;
        }
        auto down = held.find(id);
        if (down == held.end()) continue;  // an up whose down came before the hooks
        const DWORD hold = event.time - down->second;
        held.erase(down);
        if (!event.marked) {
            ++user_presses[event.name];
            continue;
        }
        Presses& presses = marked[event.name];
        ++presses.count;
        presses.shortest = std::min(presses.shortest, hold);
        presses.longest = std::max(presses.longest, hold);
        if (hold < SHORTEST_HOLD_MS || hold > LONGEST_LATE_HOLD_MS) ++presses.wrong;
        if (hold > LONGEST_HOLD_MS) ++presses.late;
    }
    ok = check_stop() && ok;
    for (const auto& [id, time] : held) {
        print("FAIL still down: " + id);
        ok = false;
    }
    for (const auto& [name, count] : user_presses) {
        print("user " + name + " presses=" + std::to_string(count));
    }
    for (const auto& [name, presses] : marked) {
        const bool was_wanted = std::find(wanted.begin(), wanted.end(), name) != wanted.end();
        print(std::string(was_wanted ? "" : "FAIL unexpected ") + "marked " + name +
              " presses=" + std::to_string(presses.count) +
              " hold_ms=" + std::to_string(presses.shortest) + ".." +
              std::to_string(presses.longest) + " over_40ms=" + std::to_string(presses.late));
        if (presses.wrong > 0) {
            print("FAIL holds: " + std::to_string(presses.wrong) + " shorter than " +
                  std::to_string(SHORTEST_HOLD_MS + 1) + " ms or longer than " +
                  std::to_string(LONGEST_LATE_HOLD_MS) + " ms");
        }
        ok = ok && was_wanted && presses.wrong == 0;
    }
    for (const std::string& name : wanted) {
        if (marked.count(name) == 0) {
            print("FAIL never pressed with the marker: " + name);
            ok = false;
        }
    }
    return ok;
}

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_TIMER && GetFileAttributesW(L"stop") != INVALID_FILE_ATTRIBUTES) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, w, l);
}

HWND create_window() {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = window_procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    window_class.lpszClassName = L"DravolinRecorder";
    RegisterClassW(&window_class);
    // Beside the program's window, where it covers nothing of it.
    return CreateWindowExW(0, window_class.lpszClassName, L"DRAVOLIN test recorder",
                           WS_OVERLAPPEDWINDOW | WS_VISIBLE, 1030, 800, 240, 200, nullptr, nullptr,
                           window_class.hInstance, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> wanted;
    for (int i = 1; i < argc; ++i) wanted.push_back(expected_name(argv[i]));
    HWND window = create_window();
    HINSTANCE module = GetModuleHandleW(nullptr);
    HHOOK keyboard = SetWindowsHookExW(WH_KEYBOARD_LL, keyboard_hook, module, 0);
    HHOOK mouse = SetWindowsHookExW(WH_MOUSE_LL, mouse_hook, module, 0);
    if (window == nullptr || keyboard == nullptr || mouse == nullptr) {
        print("FAIL no window or no hooks");
        return 1;
    }
    SetTimer(window, 1, 50, nullptr);
    print("ready");
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    UnhookWindowsHookEx(keyboard);
    UnhookWindowsHookEx(mouse);
    DestroyWindow(window);
    const bool ok = check(wanted);
    print(ok ? "RESULT ok" : "RESULT failed");
    return ok ? 0 : 1;
}
