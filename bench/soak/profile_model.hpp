#pragma once

// What the profile folder must hold after each Save, Save as and Delete, and what the window
// shows meanwhile: the soak's own bookkeeping of a user's edits, compared with the files.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "utils/config_manager.hpp"
#include "utils/profile_data.hpp"

namespace dravolin::soak {

class ProfileModel {
  public:
    // `scratch`: an empty folder for a store of the model's own, which names the files.
    ProfileModel(std::filesystem::path directory, const std::filesystem::path& scratch);

    // Writes a profile file as the soak's starting state.
    void write_initial(const ProfileData& profile);
    // The first profile in the store's order is what the program shows at start.
    void program_started();

    // The window's settings, edited by the user's clicks.
    ProfileData& shown() { return _shown; }
    const ProfileData& shown() const { return _shown; }
    // Names in the drop-down, in the store's order (code-point order of the names in the files).
    std::vector<std::string> names() const;
    std::string file_of(const std::string& name) const;
    bool file_exists_for(const std::string& name) const;

    void select(const std::string& name);
    void save(const std::string& name);
    // Delete of the shown name; false when it is the last one (the window refuses).
    bool remove_shown();

    // Each file's difference from the model, one line each.
    std::vector<std::string> differences() const;
    // The model takes the files' word for it, so that one fault is counted once.
    void adopt_disk();

  private:
    std::optional<ProfileData> _read(const std::filesystem::path& file) const;
    std::map<std::string, std::optional<ProfileData>> _disk() const;
    void _load_first();

    std::filesystem::path _directory;
    ConfigManager _naming;
    std::map<std::string, ProfileData> _files;  // file name -> the profile it must hold
    ProfileData _shown;
};

}  // namespace dravolin::soak
