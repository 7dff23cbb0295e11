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

// The file that writing to `file` changes: a symbolic link followed to its final target (also
// when that target does not exist: writing creates it, as a shell's redirection would), and
// `file` itself when it is no link. Throws std::system_error for a loop of links.
std::filesystem::path final_target(const std::filesystem::path& file);

// Whether the existing file must not be written: its mode grants no one write access (also to
// root, who could write anyway), this user may not write it, or it lies on a read-only mount;
// on Windows its read-only attribute. False for a file that does not exist.
bool is_read_only_file(const std::filesystem::path& file);

// Gives `replacement` what `original` has beyond its content before it takes the original's
// place: the mode and, where this user may set them, the owner and group (POSIX); the hidden,
// system, archive and not-indexed attributes (Windows). Nothing when `original` is no regular
// file. Throws std::system_error naming the replacement.
void keep_file_nature(const std::filesystem::path& original,
                      const std::filesystem::path& replacement);

}  // namespace dravolin
