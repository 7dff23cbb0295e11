#include "profiles/profile_store.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <tuple>

#include "core/log.hpp"
#include "core/platform/file_system.hpp"
#include "core/text/unicode_text.hpp"
#include "profiles/profile_json.hpp"
#include "profiles/profile_name_display.hpp"
#include "profiles/profiles_directory.hpp"

namespace dravolin {

namespace {

constexpr std::string_view EXTENSION = ".json";
constexpr std::string_view LOG_TAG = "[ConfigManager] ";

// Names come from files a hand may have edited: a line break in one would split the line.
void log_store(std::string_view text) {
    log_line(std::string(LOG_TAG) + display_profile_name(text));
}

std::string to_upper_ascii(std::string text) {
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
            if (upper == prefix + digit) return true;
        }
    }
    return false;
}

std::string profile_file_stem(const std::string& name) {
    std::string kept;
    for (const char32_t cp : decode_utf8(name)) {
        if (is_letter_or_number(cp) || cp == U' ' || cp == U'-' || cp == U'_') {
            kept += utf8_from_code_point(cp);
        }
    }
    const auto first = kept.find_first_not_of(' ');
    if (first == std::string::npos) return "Default";
    std::string stem = kept.substr(first, kept.find_last_not_of(' ') - first + 1);
    if (is_reserved_device_name(stem)) stem += '_';
    return stem;
}

bool has_json_extension(const std::string& file_name) {
    if (file_name.size() < EXTENSION.size()) return false;
    const std::string tail = file_name.substr(file_name.size() - EXTENSION.size());
    return to_upper_ascii(tail) == to_upper_ascii(std::string(EXTENSION));
}

// Why the file cannot be opened for reading, or nothing when it can.
std::optional<std::string> unreadable_reason(const std::filesystem::path& file) {
    std::error_code error;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(file, error)) &&
        !std::filesystem::exists(file, error)) {
        const auto target = std::filesystem::read_symlink(file, error);
        return "it is a link to " + path_to_utf8(target) + ", which does not exist";
    }
    errno = 0;
    std::ifstream stream(file, std::ios::binary);
    if (stream) return std::nullopt;
    const int code = errno;
    return code != 0 ? std::generic_category().message(code) : "it cannot be opened";
}

std::string read_file(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        throw std::runtime_error("cannot read " + path_to_utf8(file.filename()) + ": " +
                                 unreadable_reason(file).value_or("it cannot be opened"));
    }
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

// A failure as a person reads it: the JSON library's "[json.exception.parse_error.101] " code
// says nothing to them.
std::string reason_of(const std::exception& error) {
    std::string text = error.what();
    if (text.starts_with("[json.exception.")) {
        const auto end = text.find("] ");
        if (end != std::string::npos) text.erase(0, end + 2);
    }
    return text;
}

// UTF-8 with every byte that starts no valid sequence shown as U+FFFD: a file name that is not
// UTF-8 still gets a label that the window can show and give back unchanged.
std::string valid_utf8(std::string_view text) {
    std::string valid;
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t code_point = 0;
        const std::size_t length = decode_utf8_at(text, pos, code_point);
        valid += length == 0 ? std::string("\xEF\xBF\xBD") : std::string(text.substr(pos, length));
        pos += length == 0 ? 1 : length;
    }
    return valid;
}

std::string file_name_of(const std::filesystem::path& file) {
    return valid_utf8(path_to_utf8(file.filename()));
}

// The "name" member of a profile file, read no further than that member; nothing when the file
// has no readable text name.
std::optional<std::string> name_in_file(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) return std::nullopt;
    return find_profile_name(stream);
}

// The name a profile file is listed under.
std::string profile_name_of(const std::filesystem::path& file) {
    const std::string file_name = path_to_utf8(file.filename());
    return valid_utf8(
        name_in_file(file).value_or(file_name.substr(0, file_name.size() - EXTENSION.size())));
}

bool file_exists(const std::filesystem::path& file) {
    std::error_code error;
    return std::filesystem::exists(file, error);
}

// The new content is written beside the file it replaces and then put in its place, so a failed
// save leaves the old one whole. The replace happens beside a link's target, so that the link
// (to a profile shared with others) stays a link; the new file keeps the old one's mode.
void save_file(const std::filesystem::path& file, std::string_view text) {
    const auto target = final_target(file);
    if (is_read_only_file(target))
        throw std::runtime_error(std::string(ProfileStore::READ_ONLY_REASON));
    auto temporary = target;
    temporary += ".tmp";
    write_file_flushed(temporary, text);
    try {
        keep_file_nature(target, temporary);
        replace_file(temporary, target);
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw;
    }
}

}  // namespace

ProfileStore::ProfileStore(std::optional<std::filesystem::path> profiles_dir) {
    const auto choice = choose_profiles_directory(profiles_dir && !profiles_dir->empty()
                                                      ? std::vector{*profiles_dir}
                                                      : default_profiles_directories());
    if (!choice.directory) {
        _unusable_reason = join_failures(choice.failures);
        return;
    }
    _profiles_dir = *choice.directory;
    if (!choice.failures.empty()) _fallback_reason = join_failures(choice.failures);
    if (_profile_files().empty()) save_profile(ProfileData{});
}

std::filesystem::path ProfileStore::profile_path(const std::string& name) const {
    return _profiles_dir / path_from_utf8(profile_file_stem(name) + std::string(EXTENSION));
}

std::optional<std::filesystem::path> ProfileStore::_find_profile_file(
    const std::string& name) const {
    if (!is_usable()) return std::nullopt;
    const auto path = profile_path(name);
    if (file_exists(path)) return path;
    const std::string wanted = path_to_utf8(path.filename());
    const std::string stem = wanted.substr(0, wanted.size() - EXTENSION.size());
    for (const auto& file : _profile_files()) {
        const std::string file_name = path_to_utf8(file.filename());
        if (file_name.size() == wanted.size() && file_name.starts_with(stem)) return file;
    }
    return std::nullopt;
}

std::filesystem::path ProfileStore::file_for_name(const std::string& name) const {
    // Into the file that already holds the profile, whatever the case of its extension.
    return _find_profile_file(name).value_or(profile_path(name));
}

bool ProfileStore::save_profile(const ProfileData& profile) {
    return !save_to_file(profile, file_for_name(profile.name));
}

std::optional<std::string> ProfileStore::save_to_file(const ProfileData& profile,
                                                      const std::filesystem::path& file) {
    try {
        if (!is_usable()) throw std::runtime_error("no usable profiles directory");
        save_file(file, dump_profile_json(profile.to_dict()));
        log_store("Saved profile: " + profile.name);
        return std::nullopt;
    } catch (const std::exception& error) {
        const std::string reason = reason_of(error);
        log_store("Error saving profile: " + reason);
        return reason;
    }
}

std::optional<ProfileData> ProfileStore::load_profile(const std::string& name) {
    const auto file = _find_profile_file(name);
    if (!file) {
        log_store("Profile not found: " + name);
        return std::nullopt;
    }
    return load_file(*file, name).profile;
}

// "Loaded" only once the record is built: a file that parses but holds no profile is a failed
// load, and the lines say so in that order.
LoadedProfile ProfileStore::load_file(const std::filesystem::path& file, const std::string& name) {
    try {
        std::vector<RefusedMember> refused;
        auto profile = _read_profile(file, &refused);
        log_store("Loaded profile: " + name);
        for (const RefusedMember& value : refused) {
            log_store("Profile " + name + ": \"" + value.member +
                      "\" left at its default: " + value.reason);
        }
        return {std::move(profile), {}};
    } catch (const std::exception& error) {
        std::string reason = reason_of(error);
        log_store("Error loading profile: " + file_name_of(file) + ": " + reason);
        return {std::nullopt, std::move(reason)};
    }
}

ProfileData ProfileStore::_read_profile(const std::filesystem::path& file,
                                        std::vector<RefusedMember>* refused) const {
    if (auto why = _passed_over(file)) throw std::runtime_error(*why);
    return ProfileData::from_dict(parse_profile_json(read_file(file)), refused);
}

std::optional<std::string> ProfileStore::problem_in(const std::filesystem::path& file) const {
    try {
        _read_profile(file);
        return std::nullopt;
    } catch (const std::exception& error) {
        return reason_of(error);
    }
}

bool ProfileStore::delete_profile(const std::string& name) {
    const auto file = _find_profile_file(name);
    return file && !delete_file(*file, name);
}

std::optional<std::string> ProfileStore::delete_file(const std::filesystem::path& file,
                                                     const std::string& name) {
    try {
        std::error_code error;
        if (!std::filesystem::remove(file, error)) {
            throw std::runtime_error("cannot delete " + file_name_of(file) + ": " +
                                     (error ? error.message() : "no such file"));
        }
        log_store("Deleted profile: " + name);
        return std::nullopt;
    } catch (const std::exception& error) {
        const std::string reason = reason_of(error);
        log_store("Error deleting profile: " + reason);
        return reason;
    }
}

std::vector<std::filesystem::path> ProfileStore::_profile_files() const {
    std::vector<std::filesystem::path> files;
    if (!is_usable()) return files;
    std::error_code error;
    for (std::filesystem::directory_iterator it(_profiles_dir, error), end; !error && it != end;
         it.increment(error)) {
        try {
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

// Opening a pipe blocks until someone writes to it, and a huge file costs a long read: only
// regular files of a profile's size are read.
std::optional<std::string> ProfileStore::_passed_over(const std::filesystem::path& file) const {
    std::error_code error;
    const auto status = std::filesystem::status(file, error);
    if (error) return std::nullopt;  // reading it names the failure
    if (!std::filesystem::is_regular_file(status)) return "not a regular file";
    const auto size = std::filesystem::file_size(file, error);
    if (!error && size > MAX_FILE_SIZE) {
        return "larger than 1 MiB (" + std::to_string(size) + " bytes)";
    }
    return std::nullopt;
}

std::vector<ProfileEntry> ProfileStore::list_entries() const {
    std::vector<ProfileEntry> entries;
    for (const auto& file : _profile_files()) {
        if (auto why = _passed_over(file)) {
            if (_reported.insert(file).second) {
                log_store("Passed over " + file_name_of(file) + ": " + *why);
            }
            continue;
        }
        entries.push_back({file, profile_name_of(file), {}, unreadable_reason(file).value_or("")});
    }
    // Labelled in file order, so that the name's own file wins whatever the others are called;
    // then a name's plain label comes before its look-alikes'. Bytewise order of UTF-8 is
    // code-point order.
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.file < b.file; });
    _label(entries);
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return std::tie(a.name, a.label) < std::tie(b.name, b.label);
    });
    return entries;
}

// A name held by several files keeps its plain label for the file the name rule gives it; each
// other file adds its file name.
void ProfileStore::_label(std::vector<ProfileEntry>& entries) const {
    std::map<std::string, int> holders;
    for (const auto& entry : entries) ++holders[entry.name];
    std::set<std::string> taken;
    for (auto& entry : entries) {
        const std::string with_file = entry.name + " (" + file_name_of(entry.file) + ")";
        bool own = holders[entry.name] == 1;
        if (!own) {
            std::error_code error;
            const auto rule_file = _find_profile_file(entry.name);
            own = rule_file && std::filesystem::equivalent(*rule_file, entry.file, error);
        }
        entry.label = own && !taken.contains(entry.name) ? entry.name : with_file;
        taken.insert(entry.label);
    }
}

std::vector<std::string> ProfileStore::list_profiles() const {
    std::vector<std::string> names;
    for (const auto& entry : list_entries()) names.push_back(entry.name);
    return names;
}

bool ProfileStore::profile_exists(const std::string& name) const {
    return _find_profile_file(name).has_value();
}

std::optional<std::string> ProfileStore::profile_in_file_of(const std::string& name) const {
    const auto file = _find_profile_file(name);
    if (!file) return std::nullopt;
    return profile_name_of(*file);
}

ProfileData ProfileStore::get_default_profile() {
    const auto names = list_profiles();
    if (!names.empty()) {
        if (auto profile = load_profile(names.front())) return *profile;
    }
    return ProfileData{};
}

ProfileStore& get_profile_store() {
    static ProfileStore manager;
    return manager;
}

}  // namespace dravolin
