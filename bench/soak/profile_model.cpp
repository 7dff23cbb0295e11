#include "profile_model.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "utils/profile_json.hpp"

namespace dravolin::soak {

namespace fs = std::filesystem;

namespace {

// A file there, so that the naming store writes no default profile of its own.
const fs::path& with_a_file(const fs::path& folder) {
    fs::create_directories(folder);
    std::ofstream(folder / "placeholder.json") << "{}";
    return folder;
}

}  // namespace

ProfileModel::ProfileModel(fs::path directory, const fs::path& scratch)
    : _directory(std::move(directory)), _naming(with_a_file(scratch)) {}

// The store's own file name rule. The store over the program's folder would write its default
// profile into it while that is still empty.
std::string ProfileModel::file_of(const std::string& name) const {
    return _naming._get_profile_path(name).filename().string();
}

bool ProfileModel::file_exists_for(const std::string& name) const {
    return _files.count(file_of(name)) != 0;
}

void ProfileModel::write_initial(const ProfileData& profile) {
    std::ofstream(_directory / file_of(profile.name)) << dump_profile_json(profile.to_dict());
    _files[file_of(profile.name)] = profile;
}

void ProfileModel::program_started() {
    _load_first();
}

std::vector<std::string> ProfileModel::names() const {
    std::vector<std::string> names;
    for (const auto& [file, profile] : _files) names.push_back(profile.name);
    std::sort(names.begin(), names.end());
    return names;
}

void ProfileModel::_load_first() {
    const auto listed = names();
    if (!listed.empty()) select(listed.front());
}

void ProfileModel::select(const std::string& name) {
    auto file = _files.find(file_of(name));
    if (file != _files.end()) _shown = file->second;
}

void ProfileModel::save(const std::string& name) {
    _shown.name = name;
    _files[file_of(name)] = _shown;
}

bool ProfileModel::remove_shown() {
    if (_files.size() < 2) return false;
    _files.erase(file_of(_shown.name));
    _load_first();
    return true;
}

std::optional<ProfileData> ProfileModel::_read(const fs::path& file) const {
    try {
        std::ifstream stream(file, std::ios::binary);
        std::ostringstream text;
        text << stream.rdbuf();
        return ProfileData::from_dict(parse_profile_json(text.str()));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::map<std::string, std::optional<ProfileData>> ProfileModel::_disk() const {
    std::map<std::string, std::optional<ProfileData>> files;
    for (const auto& entry : fs::directory_iterator(_directory)) {
        if (entry.path().extension() == ".json")
            files[entry.path().filename().string()] = _read(entry.path());
    }
    return files;
}

std::vector<std::string> ProfileModel::differences() const {
    std::vector<std::string> differences;
    const auto disk = _disk();
    for (const auto& [file, profile] : disk) {
        auto expected = _files.find(file);
        if (!profile) {
            differences.push_back(file + " cannot be read");
        } else if (expected == _files.end()) {
            differences.push_back(file +
                                  " was written, none was expected: " + profile->to_dict().dump());
        } else if (!(expected->second == *profile)) {
            differences.push_back(file + " holds " + profile->to_dict().dump() + ", expected " +
                                  expected->second.to_dict().dump());
        }
    }
    for (const auto& [file, profile] : _files) {
        if (!disk.count(file)) differences.push_back(file + " is missing");
    }
    return differences;
}

void ProfileModel::adopt_disk() {
    _files.clear();
    for (const auto& [file, profile] : _disk()) {
        if (profile) _files[file] = *profile;
    }
}

}  // namespace dravolin::soak
