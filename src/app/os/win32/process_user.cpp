/*
 * Decides whether a process id belongs to a live process of the same user by comparing the user
 * SIDs in two access tokens, the other process's and this one's. The other process is opened with
 * query rights only, and each failure on the way yields false, so an unreadable user never counts
 * as a match.
 */
#include "app/os/win32/process_user.hpp"

#include <windows.h>

#include <sddl.h>

#include <memory>
#include <vector>

namespace dravolin::app {

namespace {

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// The TOKEN_USER of a process's token, or empty.
std::vector<BYTE> token_user(HANDLE process) {
    HANDLE raw = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &raw)) return {};
    Handle token(raw);
    DWORD size = 0;
    // This call has no buffer and is made only for the size: a SID varies in length, so the second
    // call needs it.
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    if (size == 0 || !GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size))
        return {};
    return buffer;
}

// The SID lies inside `user`, so the pointer is valid only while that vector lives unchanged.
PSID sid_of(std::vector<BYTE>& user) {
    return reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
}

std::string sid_text(PSID sid) {
    LPSTR text = nullptr;
    if (!ConvertSidToStringSidA(sid, &text)) return "an unknown user";
    std::string result(text);
    LocalFree(text);
    return result;
}

}  // namespace

bool process_is_this_users(unsigned long pid, std::string* user) {
    Handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    DWORD exit_code = 0;
    // A process that has ended can still be opened while someone holds a handle to it, so the exit
    // code is asked too.
    if (!process || !GetExitCodeProcess(process.get(), &exit_code) || exit_code != STILL_ACTIVE) {
        if (user) *user = "no running process";
        return false;
    }
    std::vector<BYTE> theirs = token_user(process.get());
    std::vector<BYTE> ours = token_user(GetCurrentProcess());
    if (theirs.empty() || ours.empty()) {
        if (user) *user = "a user that cannot be read";
        return false;
    }
    if (user) *user = sid_text(sid_of(theirs));
    return EqualSid(sid_of(theirs), sid_of(ours)) != FALSE;
}

}  // namespace dravolin::app
