#include "core/platform/file_system.hpp"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

namespace dravolin {

namespace {

// The system's own words for an error, in UTF-8: the runtime's category gives them in the ANSI
// code page, which the window shows as mojibake.
class Win32Category : public std::error_category {
  public:
    const char* name() const noexcept override { return "win32"; }
    std::string message(int code) const override {
        wchar_t* text = nullptr;
        const DWORD length = FormatMessageW(
            FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                FORMAT_MESSAGE_IGNORE_INSERTS,
            nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
        std::wstring wide = length > 0 && text != nullptr ? std::wstring(text, length) : L"";
        LocalFree(text);
        while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' ||
                                 wide.back() == L'.' || wide.back() == L' ')) {
            wide.pop_back();
        }
        if (wide.empty()) return "error " + std::to_string(code);
        return path_to_utf8(std::filesystem::path(wide));
    }
};

const std::error_category& win32_category() {
    static const Win32Category category;
    return category;
}

[[noreturn]] void throw_last_error(const std::string& what, const std::filesystem::path& path) {
    const auto code = static_cast<int>(GetLastError());
    throw std::system_error(code, win32_category(), what + " " + path_to_utf8(path));
}

// Writes everything and flushes it to the device. Returns the step that failed, GetLastError
// telling why, or nullptr.
const char* write_and_flush(HANDLE handle, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr)) return "cannot write";
        bytes.remove_prefix(written);
    }
    return FlushFileBuffers(handle) ? nullptr : "cannot flush";
}

}  // namespace

std::filesystem::path executable_directory() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD size =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (size == 0) return std::filesystem::current_path();
        // A full buffer means the name was cut short.
        if (size < buffer.size()) {
            return std::filesystem::path(std::wstring(buffer.data(), size)).parent_path();
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::optional<std::filesystem::path> user_data_directory() {
    const wchar_t* app_data = _wgetenv(L"APPDATA");
    if (app_data == nullptr || app_data[0] == L'\0') return std::nullopt;
    return std::filesystem::path(app_data) / L"DRAVOLIN SPAMMER";
}

void write_file_flushed(const std::filesystem::path& file, std::string_view bytes) {
    HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) throw_last_error("cannot create", file);
    const char* failed = write_and_flush(handle, bytes);
    const DWORD error = GetLastError();
    CloseHandle(handle);
    if (failed != nullptr) {
        DeleteFileW(file.c_str());  // a partial file is of no use to anyone
        SetLastError(error);
        throw_last_error(failed, file);
    }
}

void replace_file(const std::filesystem::path& source, const std::filesystem::path& target) {
    // MOVEFILE_WRITE_THROUGH returns only once the move is on disk.
    if (!MoveFileExW(source.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        throw_last_error("cannot replace", target);
    }
}

}  // namespace dravolin
