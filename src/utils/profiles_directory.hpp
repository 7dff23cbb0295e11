#pragma once

#include <filesystem>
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

// The first of `candidates` that can be created (with its parents) and written to. Prints
// "[ConfigManager] Using profiles directory: {path}" when that is not the first one. Throws
// std::runtime_error naming every failure when none can be used.
std::filesystem::path choose_profiles_directory(
    const std::vector<std::filesystem::path>& candidates);

}  // namespace dravolin
