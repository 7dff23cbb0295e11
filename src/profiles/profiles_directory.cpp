/*
 * Settles where profiles are kept by listing candidate directories in order of preference,
 * creating each in turn and writing an empty probe file into it, until one passes. The reasons why
 * earlier candidates failed are collected on the way and handed back with the choice. Trying a
 * candidate has a lasting effect: its directory stays, even if the probe then fails.
 */
#include "profiles/profiles_directory.hpp"

#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "core/log.hpp"
#include "core/platform/file_system.hpp"

namespace dravolin {

namespace {

// Why the directory cannot hold profiles, or nothing when it can. Read-only installs are found
// by writing: permission bits alone do not tell (ACLs, read-only mounts).
std::optional<std::string> check_usable(const std::filesystem::path& directory) {
    try {
        create_profiles_directory(directory);
        const auto probe = directory / ".write-test.tmp";
        write_file_flushed(probe, "");
        std::error_code ignored;
        // The error_code overload keeps a failed removal out of the catch below, so a directory
        // where the probe was written but cannot be deleted still counts as usable.
        std::filesystem::remove(probe, ignored);
        return std::nullopt;
    } catch (const std::exception& failure) {
        return failure.what();
    }
}

}  // namespace

void create_profiles_directory(const std::filesystem::path& directory) {
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error) {
        throw std::runtime_error("cannot create " + path_to_utf8(directory) + ": " +
                                 error.message());
    }
}

std::vector<std::filesystem::path> default_profiles_directories(
    const std::filesystem::path& executable_folder) {
    std::vector<std::filesystem::path> candidates;
    if (executable_folder.filename() != "bin") candidates.push_back(executable_folder / "profiles");
    // Without a user data directory, an executable in "bin" gets an empty list;
    // choose_profiles_directory then returns no directory and logs "none known".
    if (const auto user_data = user_data_directory()) candidates.push_back(*user_data / "profiles");
    return candidates;
}

ProfilesDirectoryChoice choose_profiles_directory(
    const std::vector<std::filesystem::path>& candidates) {
    ProfilesDirectoryChoice choice;
    for (const auto& candidate : candidates) {
        if (auto failure = check_usable(candidate)) {
            choice.failures.push_back(std::move(*failure));
            continue;
        }
        choice.directory = candidate;
        if (!choice.failures.empty()) {
            log_line("[ConfigManager] Using profiles directory: " + path_to_utf8(candidate) + " (" +
                     join_failures(choice.failures) + ")");
        }
        return choice;
    }
    log_line("[ConfigManager] No usable profiles directory: " + join_failures(choice.failures));
    return choice;
}

std::string join_failures(const std::vector<std::string>& failures) {
    if (failures.empty()) return "none known";
    std::string joined;
    // The separator is left out while `joined` is empty, so "a" and "b" give "a; b".
    for (const auto& failure : failures) joined += (joined.empty() ? "" : "; ") + failure;
    return joined;
}

}  // namespace dravolin
