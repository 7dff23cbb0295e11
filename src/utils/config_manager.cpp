/*
 * Stores profiles as JSON files and answers every request from the directory itself. A profile
 * name is reduced to a file name by dropping characters, so different names can mean the same
 * file: "a/b" and "ab" both lead to "ab.json". Lookups by name go through that rule, whereas
 * listing reports the name stored inside each file, and the two need not agree. Saving, loading
 * and deleting turn exceptions into a log line and a false or empty result.
 */
#include "utils/config_manager.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "core/log.hpp"
#include "core/platform/file_system.hpp"
#include "core/unicode_text.hpp"
#include "utils/profile_json.hpp"
#include "utils/profiles_directory.hpp"

namespace dravolin {

namespace {

constexpr std::string_view EXTENSION = ".json";
constexpr std::string_view LOG_TAG = "[ConfigManager] ";

void log_store(std::string_view text) {
    log_line(std::string(LOG_TAG) + std::string(text));
}

std::string to_upper_ascii(std::string text) {
    // toupper needs a value that fits unsigned char; where char is signed, a UTF-8 byte such as
    // 0xC3 would be negative without the cast, which is undefined.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Windows opens a device instead of a file for these names, whatever the extension; "COM¹"
// counts too. A suffix keeps such a profile in a file of its own on every system.
bool is_reserved_device_name(const std::string& stem) {
    static const std::array<std::string, 4> DEVICES{"CON", "PRN", "AUX", "NUL"};
    static const std::array<std::string, 2> NUMBERED{"COM", "LPT"};
    static const std::array<std::string, 12> DIGITS{
        "1", "2", "3", "4", "5", "6", "7", "8", "9", "\xC2\xB9", "\xC2\xB2", "\xC2\xB3"};
    const std::string upper = to_upper_ascii(stem);
    if (std::find(DEVICES.begin(), DEVICES.end(), upper) != DEVICES.end()) return true;
    for (const auto& prefix : NUMBERED) {
        for (const auto& digit : DIGITS) {
            // Only a whole match counts: "com1" is reserved, "COM10" is not.
            if (upper == prefix + digit) return true;
        }
    }
    return false;
}

std::string profile_file_stem(const std::string& name) {
    std::string kept;
    for (const char32_t cp : decode_utf8(name)) {
        // Dropping "/", "\" and "." keeps the result a single path component without an extension
        // of its own: "../a.b" becomes "ab".
        if (is_letter_or_number(cp) || cp == U' ' || cp == U'-' || cp == U'_') {
            kept += utf8_from_code_point(cp);
        }
    }
    const auto first = kept.find_first_not_of(' ');
    if (first == std::string::npos) return "Default";
    // Since a character other than a space was found, the search from the end succeeds too. " a b!
    // " is kept as " a b ", with first 1 and last 3, so three bytes remain: "a b".
    std::string stem = kept.substr(first, kept.find_last_not_of(' ') - first + 1);
    // Tested after trimming, so that "con " is caught as well and becomes "con_".
    if (is_reserved_device_name(stem)) stem += '_';
    return stem;
}

bool has_json_extension(const std::string& file_name) {
    // Sizes are unsigned, so without this test the subtraction below would wrap for a shorter
    // name.
    if (file_name.size() < EXTENSION.size()) return false;
    const std::string tail = file_name.substr(file_name.size() - EXTENSION.size());
    return to_upper_ascii(tail) == to_upper_ascii(std::string(EXTENSION));
}

std::string read_file(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) throw std::runtime_error("cannot read " + path_to_utf8(file));
    std::ostringstream text;
    // Inserting an empty file sets the failbit of `text`, but str() still returns an empty string,
    // which the JSON parser then rejects by throwing.
    text << stream.rdbuf();
    return text.str();
}

// The "name" member of a profile file, or nothing when the file has no readable text name.
std::optional<std::string> name_in_file(const std::filesystem::path& file) {
    try {
        const auto tree = parse_profile_json(read_file(file));
        if (!tree.is_object()) return std::nullopt;
        const auto name = tree.find("name");
        if (name == tree.end() || !name->is_string()) return std::nullopt;
        return name->get<std::string>();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The name a profile file is listed under.
std::string profile_name_of(const std::filesystem::path& file) {
    const std::string file_name = path_to_utf8(file.filename());
    // Callers pass only files that end in the extension, in some mix of case, so the subtraction
    // cannot wrap. value_or evaluates its argument even when the file has a name.
    return name_in_file(file).value_or(file_name.substr(0, file_name.size() - EXTENSION.size()));
}

bool file_exists(const std::filesystem::path& file) {
    std::error_code error;
    // An error, such as a parent directory that may not be searched, counts as "not there" and
    // does not throw.
    return std::filesystem::exists(file, error);
}

void save_file(const std::filesystem::path& file, std::string_view text) {
    auto temporary = file;
    // "Foo.json" gives "Foo.json.tmp": in the same directory as its target, and without a .json
    // ending, so _profile_files passes over one left behind.
    temporary += ".tmp";
    write_file_flushed(temporary, text);
    try {
        replace_file(temporary, file);
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        // save_profile logs the original failure; the removal above reports through an error_code
        // so that it cannot take its place.
        throw;
    }
}

std::filesystem::path open_given_directory(const std::filesystem::path& directory) {
    create_profiles_directory(directory);
    return directory;
}

}  // namespace

ConfigManager::ConfigManager(std::optional<std::filesystem::path> profiles_dir)
    : _profiles_dir(profiles_dir && !profiles_dir->empty()
                        ? open_given_directory(*profiles_dir)
                        : choose_profiles_directory(default_profiles_directories())) {
    // Both calls use _profiles_dir, which the initializer has set by now. The result of the save
    // is ignored: if it fails, the manager still comes into being and the log has the reason.
    if (_profile_files().empty()) save_profile(ProfileData{});
}

std::filesystem::path ConfigManager::_get_profile_path(const std::string& name) const {
    return _profiles_dir / path_from_utf8(profile_file_stem(name) + std::string(EXTENSION));
}

std::optional<std::filesystem::path> ConfigManager::_find_profile_file(
    const std::string& name) const {
    const auto path = _get_profile_path(name);
    if (file_exists(path)) return path;
    const std::string wanted = path_to_utf8(path.filename());
    const std::string stem = wanted.substr(0, wanted.size() - EXTENSION.size());
    for (const auto& file : _profile_files()) {
        const std::string file_name = path_to_utf8(file.filename());
        // Every file here already ends in .json in some case, so equal length plus the same stem
        // leaves only the case of the extension to differ. For "Foo", "Foo.JSON" has the same 8
        // bytes and matches, while "Foo2.json" has 9. Should several match, the directory's own
        // order decides.
        if (file_name.size() == wanted.size() && file_name.starts_with(stem)) return file;
    }
    return std::nullopt;
}

bool ConfigManager::save_profile(const ProfileData& profile) {
    try {
        // Into the file that already holds the profile, whatever the case of its extension.
        const auto file =
            _find_profile_file(profile.name).value_or(_get_profile_path(profile.name));
        // The text is complete before save_file touches the disk. Dumping throws for strings that
        // are not valid UTF-8, and the stored file then stays as it was.
        save_file(file, dump_profile_json(profile.to_dict()));
        log_store("Saved profile: " + profile.name);
        return true;
    } catch (const std::exception& error) {
        log_store(std::string("Error saving profile: ") + error.what());
        return false;
    }
}

std::optional<ProfileData> ConfigManager::load_profile(const std::string& name) {
    try {
        const auto file = _find_profile_file(name);
        if (!file) {
            log_store("Profile not found: " + name);
            return std::nullopt;
        }
        const auto tree = parse_profile_json(read_file(*file));
        log_store("Loaded profile: " + name);
        return ProfileData::from_dict(tree);
    } catch (const std::exception& error) {
        log_store(std::string("Error loading profile: ") + error.what());
        return std::nullopt;
    }
}

bool ConfigManager::delete_profile(const std::string& name) {
    try {
        const auto file = _find_profile_file(name);
        if (!file) return false;
        std::error_code error;
        // Removing a file that has vanished since the lookup is not an error, so it counts as
        // deleted.
        std::filesystem::remove(*file, error);
        if (error) {
            throw std::runtime_error("cannot delete " + path_to_utf8(*file) + ": " +
                                     error.message());
        }
        log_store("Deleted profile: " + name);
        return true;
    } catch (const std::exception& error) {
        log_store(std::string("Error deleting profile: ") + error.what());
        return false;
    }
}

std::vector<std::filesystem::path> ConfigManager::_profile_files() const {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    // Opening and advancing both report through `error`, so a directory that cannot be read ends
    // the loop without throwing, and the files found so far are returned.
    for (std::filesystem::directory_iterator it(_profiles_dir, error), end; !error && it != end;
         it.increment(error)) {
        try {
            // Kept apart from `error`, which the loop condition tests; otherwise one entry whose
            // type cannot be read would end the listing.
            std::error_code kind_error;
            if (it->is_directory(kind_error)) continue;
            if (has_json_extension(path_to_utf8(it->path().filename()))) {
                files.push_back(it->path());
            }
        } catch (const std::exception&) {
            // A Windows file name that is not valid UTF-16 has no UTF-8 form; no profile has it.
        }
    }
    return files;
}

std::vector<std::string> ConfigManager::list_profiles() const {
    std::vector<std::string> names;
    for (const auto& file : _profile_files()) names.push_back(profile_name_of(file));
    // Bytewise order of UTF-8 is code-point order.
    std::sort(names.begin(), names.end());
    return names;
}

bool ConfigManager::profile_exists(const std::string& name) const {
    return _find_profile_file(name).has_value();
}

std::optional<std::string> ConfigManager::profile_in_file_of(const std::string& name) const {
    const auto file = _find_profile_file(name);
    if (!file) return std::nullopt;
    return profile_name_of(*file);
}

ProfileData ConfigManager::get_default_profile() {
    const auto names = list_profiles();
    if (!names.empty()) {
        // The listed name is mapped to a file again: if "x.json" holds the name "y", "y.json" is
        // looked for. When that fails, no second name is tried and the caller gets the default.
        if (auto profile = load_profile(names.front())) return *profile;
    }
    return ProfileData{};
}

ConfigManager& get_config_manager() {
    // If the constructor throws, the static stays unset and the next call tries again.
    static ConfigManager manager;
    return manager;
}

}  // namespace dravolin
