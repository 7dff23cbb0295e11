#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace dravolin {

// Paths are built from and shown as UTF-8 everywhere: on Windows a path made from a plain
// std::string would be read in the ANSI code page, which cannot hold most non-ASCII names.
inline std::filesystem::path path_from_utf8(std::string_view text) {
    return std::filesystem::path(
        std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

inline std::string path_to_utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

// The directory that holds the running executable.
std::filesystem::path executable_directory();

// This program's per-user data directory (Windows: %APPDATA%\DRAVOLIN SPAMMER; elsewhere
// $XDG_DATA_HOME/dravolin-spammer, defaulting to ~/.local/share/dravolin-spammer); nothing when
// the environment names no such place.
std::optional<std::filesystem::path> user_data_directory();

// Creates or truncates the file, writes the bytes and flushes them to the storage device before
// returning. Throws std::system_error naming the file.
void write_file_flushed(const std::filesystem::path& file, std::string_view bytes);

// Puts `source` in the place of `target` in one step, replacing any file there: a reader sees
// either the old or the new content, never a mix. Throws std::system_error naming the target.
void replace_file(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace dravolin
