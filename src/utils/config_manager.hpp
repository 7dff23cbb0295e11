#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "utils/profile_data.hpp"

namespace dravolin {

// The profile store: one JSON file per profile in one directory. It keeps nothing in memory
// but the directory; every operation goes to the file system. Operations print one
// "[ConfigManager] ..." line for each outcome and never throw.
class ConfigManager {
  public:
    // `profiles_dir` when given and not empty; otherwise `profiles` beside the executable, or
    // the per-user data directory's `profiles` when that one cannot be written. The directory
    // is created with its parents (a failure to do so throws std::runtime_error), and the
    // default profile is saved when it holds no *.json file.
    explicit ConfigManager(std::optional<std::filesystem::path> profiles_dir = std::nullopt);

    const std::filesystem::path& profiles_dir() const { return _profiles_dir; }

    // Writes a new file beside the old one and then puts it in the old one's place, so a
    // failed save leaves the previous file as it was.
    bool save_profile(const ProfileData& profile);
    std::optional<ProfileData> load_profile(const std::string& name);
    bool delete_profile(const std::string& name);
    // The "name" of every *.json file (the file name when it has none or cannot be read), in
    // code-point order, duplicates kept.
    std::vector<std::string> list_profiles() const;
    bool profile_exists(const std::string& name) const;
    // The profile that saving under `name` would write over (the "name" of the file the name
    // maps to, or that file's name); nothing when no such file exists.
    std::optional<std::string> profile_in_file_of(const std::string& name) const;
    // The first listed profile, or a new default one (not saved) when there is none.
    ProfileData get_default_profile();

    // The file a profile name maps to: letters, numbers, spaces, "-" and "_" kept, spaces
    // trimmed, "Default" when nothing is left, ".json" appended; always directly in the
    // directory.
    std::filesystem::path _get_profile_path(const std::string& name) const;

  private:
    std::vector<std::filesystem::path> _profile_files() const;
    // The file that holds the profile of that name: the file name rule's file, or one whose
    // name differs only in the case of its extension ("Foo.JSON"), so that listing, loading,
    // deleting and saving agree on the file a name means. Nothing when there is neither.
    std::optional<std::filesystem::path> _find_profile_file(const std::string& name) const;

    std::filesystem::path _profiles_dir;
};

// The process-wide store over the default directory, made on first use.
ConfigManager& get_config_manager();

}  // namespace dravolin
