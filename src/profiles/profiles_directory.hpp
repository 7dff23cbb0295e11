#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/platform/file_system.hpp"

namespace dravolin {

// Where the profiles may live, best first: `profiles` beside the executable, then the per-user
// data directory's `profiles` (for a copy installed where the user cannot write). An executable
// in a `bin` folder (/usr/bin, ~/.local/bin) shares that folder with other programs and gets
// the per-user directory only, also where it could write beside itself (as root, say).
std::vector<std::filesystem::path> default_profiles_directories(
    const std::filesystem::path& executable_folder = executable_directory());

// Creates the directory with any missing parents; an existing one is fine. Throws
// std::runtime_error naming the directory.
void create_profiles_directory(const std::filesystem::path& directory);

struct ProfilesDirectoryChoice {
    // Nothing when no candidate can be used.
    std::optional<std::filesystem::path> directory;
    // Each candidate passed over, with the reason ("cannot create /opt/x/profiles: Permission
    // denied").
    std::vector<std::string> failures;
};

// The first of `candidates` that can be created (with its parents) and written to. Prints
// "[ConfigManager] Using profiles directory: {path} ({failures})" when that is not the first
// one, and "[ConfigManager] No usable profiles directory: {failures}" when there is none.
ProfilesDirectoryChoice choose_profiles_directory(
    const std::vector<std::filesystem::path>& candidates);

// The failures joined into one line, "none known" for none.
std::string join_failures(const std::vector<std::string>& failures);

}  // namespace dravolin
