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

// What a saved file keeps of the one it replaces; read-only is refused before, and the rest
// (compressed, encrypted, sparse) belongs to the file system, not to the file's content.
constexpr DWORD KEPT_ATTRIBUTES = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// GetFinalPathNameByHandleW names the file in the long form, "\\?\C:\..." or
// "\\?\UNC\server\...": the short form reads as the user knows it.
std::wstring without_long_prefix(std::wstring path) {
    if (path.starts_with(L"\\\\?\\UNC\\")) return L"\\\\" + path.substr(8);
    if (path.starts_with(L"\\\\?\\")) return path.substr(4);
    return path;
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

// Only a reparse point (a symbolic link or junction) is resolved: for any other file the name
// given is the one to write, whatever its case or short form. A link whose target is gone stays
// as it is: the save then replaces the link itself.
std::filesystem::path final_target(const std::filesystem::path& file) {
    const DWORD attributes = GetFileAttributesW(file.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        return file;
    }
    HANDLE handle =
        CreateFileW(file.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return file;
    std::vector<wchar_t> buffer(MAX_PATH);
    DWORD size = 0;
    for (;;) {
        size = GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                         FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (size < buffer.size()) break;
        buffer.resize(size + 1);  // too small: `size` is the length it needs
    }
    CloseHandle(handle);
    if (size == 0) return file;
    return std::filesystem::path(without_long_prefix(std::wstring(buffer.data(), size)));
}

bool is_read_only_file(const std::filesystem::path& file) {
    const DWORD attributes = GetFileAttributesW(file.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
           !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void keep_file_nature(const std::filesystem::path& original,
                      const std::filesystem::path& replacement) {
    const DWORD attributes = GetFileAttributesW(original.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
    const DWORD kept = attributes & KEPT_ATTRIBUTES;
    if (!SetFileAttributesW(replacement.c_str(), kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL)) {
        throw_last_error("cannot set the attributes of", replacement);
    }
}

}  // namespace dravolin
