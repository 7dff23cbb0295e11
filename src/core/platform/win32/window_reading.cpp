#include "core/platform/win32/window_reading.hpp"

#include <vector>

#include "core/platform/win32/utf16.hpp"

namespace dravolin::win32 {

namespace {

// The integrity level (the mandatory label's last sub-authority) of a process's token; nothing
// when it cannot be read, with `denied` set when the system refused access.
std::optional<DWORD> integrity_level(HANDLE process, bool& denied) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token)) {
        denied = GetLastError() == ERROR_ACCESS_DENIED;
        return std::nullopt;
    }
    std::optional<DWORD> level;
    DWORD size = 0;
    GetTokenInformation(token, TokenIntegrityLevel, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    if (size > 0 && GetTokenInformation(token, TokenIntegrityLevel, buffer.data(), size, &size)) {
        PSID sid = reinterpret_cast<TOKEN_MANDATORY_LABEL*>(buffer.data())->Label.Sid;
        if (IsValidSid(sid) && *GetSidSubAuthorityCount(sid) > 0) {
            level = *GetSidSubAuthority(sid, *GetSidSubAuthorityCount(sid) - 1);
        }
    }
    CloseHandle(token);
    return level;
}

}  // namespace

// InternalGetWindowText reads the title the system keeps for every window. GetWindowText would
// send WM_GETTEXT to a window of this process and wait for its thread: the engine's worker would
// then hang in the foreground test while the GUI thread waits in stop() for the worker.
std::string window_title(HWND window) {
    constexpr int LONGEST = 32768;
    for (int capacity = 256;; capacity *= 4) {
        std::wstring buffer(static_cast<std::size_t>(capacity), L'\0');
        int copied = InternalGetWindowText(window, buffer.data(), capacity);
        if (copied <= 0) return {};
        // A title that filled the buffer may have been cut: read it again with more room.
        if (copied < capacity - 1 || capacity >= LONGEST) {
            buffer.resize(static_cast<std::size_t>(copied));
            return utf16_to_utf8(buffer).value_or(std::string());
        }
    }
}

std::optional<bool> window_is_own(HWND window) {
    DWORD process = 0;
    if (GetWindowThreadProcessId(window, &process) == 0 || process == 0) return std::nullopt;
    return process == GetCurrentProcessId();
}

// User Interface Privilege Isolation: input sent to a window of a higher integrity level is
// dropped without an error. A process this one may not even query runs above it.
bool window_is_elevated(HWND window) {
    DWORD process_id = 0;
    if (GetWindowThreadProcessId(window, &process_id) == 0) return false;
    if (process_id == GetCurrentProcessId()) return false;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id);
    if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
    bool denied = false;
    std::optional<DWORD> theirs = integrity_level(process, denied);
    CloseHandle(process);
    if (!theirs) return denied;
    bool ignored = false;
    std::optional<DWORD> ours = integrity_level(GetCurrentProcess(), ignored);
    return ours && *theirs > *ours;
}

ForegroundReading read_window(HWND window) {
    if (window == nullptr) return {};
    return {window_title(window), window_is_own(window), window_is_elevated(window)};
}

}  // namespace dravolin::win32
