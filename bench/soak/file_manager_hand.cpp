#include "file_manager_hand.hpp"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "profiles/profile_json.hpp"

namespace dravolin::soak {

namespace fs = std::filesystem;

namespace {

// Past the program's wait after a change in the folder and its listing: the next click finds
// the drop-down listed again.
constexpr auto LISTING_PATIENCE = std::chrono::milliseconds(400);
// The drop-down's list shows this many entries and more without scrolling; Save as adds a few.
constexpr std::size_t ENTRIES_AT_MOST = 6;
constexpr std::size_t FILES_AT_MOST = 8;
// Files the hand copies, edits and breaks: profiles, not the one past 1 MiB.
constexpr std::size_t SMALL_FILE = 64 * 1024;
const std::vector<std::string> NAMES = {"alpha", "Alpha", "beta", "gamma", "zeta"};
// "delta" and "Default" are among the names Save as and a Save of the built-in settings write.
const std::vector<std::string> NON_PROFILE_FILES = {"delta.json", "notes.json", "Default.json",
                                                    "huge.json"};

}  // namespace

FileManagerHand::FileManagerHand(ProfileModel& model, SoakLog& log, std::function<int(int)> draw)
    : _model(model), _log(log), _draw(std::move(draw)) {}

template <typename Wanted>
std::optional<std::string> FileManagerHand::_pick(Wanted wanted) {
    std::vector<std::string> files;
    for (const auto& file : _model.files()) {
        if (wanted(file)) files.push_back(file);
    }
    if (files.empty()) return std::nullopt;
    return files[static_cast<std::size_t>(_draw(static_cast<int>(files.size())))];
}

template <typename Wanted>
std::optional<std::string> FileManagerHand::_pick_or_shown(Wanted wanted) {
    const auto shown = _model.shown_file();
    const bool there = shown && fs::exists(_model.path_of(*shown)) && wanted(*shown);
    if (there && _draw(3) == 0) return shown;
    return _pick(wanted);
}

// "alpha copy.json", "alpha copy 2.json", ...
std::string FileManagerHand::_free_name(const std::string& stem, const std::string& suffix) const {
    std::string name = stem + " " + suffix + ".json";
    for (int n = 2; fs::exists(fs::symlink_status(_model.path_of(name))); ++n)
        name = stem + " " + suffix + " " + std::to_string(n) + ".json";
    return name;
}

bool FileManagerHand::_room_for_one_more() const {
    return _model.entries().size() < ENTRIES_AT_MOST && _model.files().size() < FILES_AT_MOST;
}

// In place the file keeps its inode and its folder sees no new entry; saved beside it and
// renamed over, the folder does.
void FileManagerHand::_write(const std::string& file, const std::string& bytes, bool in_place) {
    const fs::path path = _model.path_of(file);
    if (in_place) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    } else {
        fs::path beside = path;
        beside += "~";
        std::ofstream(beside, std::ios::binary | std::ios::trunc) << bytes;
        fs::rename(beside, path);
        _model.hand_replaced(file);
    }
    _model.hand_wrote(file, bytes);
}

void FileManagerHand::_done(const std::string& what) {
    ++_changes;
    _log.note("in the file manager: " + what);
    std::this_thread::sleep_for(LISTING_PATIENCE);
}

bool FileManagerHand::copy_file() {
    if (!_room_for_one_more()) return false;
    const auto file =
        _pick([&](const std::string& f) { return _model.bytes_of(f).size() <= SMALL_FILE; });
    if (!file) return false;
    const std::string copy = _free_name(file->substr(0, file->size() - 5), "copy");
    _write(copy, _model.bytes_of(*file), true);
    _done("copied " + *file + " to " + copy);
    return true;
}

bool FileManagerHand::edit_file(bool in_place) {
    const auto file = _pick_or_shown([&](const std::string& f) {
        return _model.profile_in(f).has_value() && !(in_place && _model.read_only(f));
    });
    if (!file) return false;
    auto tree = parse_profile_json(_model.bytes_of(*file));
    std::string letters(KEY_LETTERS);
    const int count = 1 + _draw(4);
    std::vector<std::string> keys;
    for (int i = 0; i < count; ++i) {
        const auto at = static_cast<std::size_t>(_draw(static_cast<int>(letters.size())));
        keys.emplace_back(1, letters[at]);
        letters.erase(at, 1);
    }
    tree["keys"] = keys;
    std::string what = "keys of " + *file + " set to " + nlohmann::json(keys).dump();
    if (_draw(4) == 0) {
        const std::string name = NAMES[static_cast<std::size_t>(_draw(int(NAMES.size())))];
        tree["name"] = name;
        what += ", its name to \"" + name + "\"";
    }
    // A person's editor, with its own spacing.
    _write(*file, tree.dump(4), in_place);
    _done(what + (in_place ? ", written in place" : ", saved beside it and renamed over it"));
    return true;
}

bool FileManagerHand::break_file() {
    const auto file =
        _pick([&](const std::string& f) { return _model.bytes_of(f).size() <= SMALL_FILE; });
    if (!file) return false;
    std::string bytes = _model.bytes_of(*file);
    const auto end = bytes.rfind('}');
    bytes = end == std::string::npos ? bytes + "}{" : bytes.substr(0, end) + ",,}";
    _write(*file, bytes, false);
    _done("invalid JSON saved over " + *file);
    return true;
}

bool FileManagerHand::cut_file() {
    const auto file = _pick([&](const std::string& f) {
        const auto size = _model.bytes_of(f).size();
        return size >= 2 && size <= SMALL_FILE && !_model.read_only(f);
    });
    if (!file) return false;
    const std::string bytes = _model.bytes_of(*file);
    const auto size = static_cast<std::size_t>(1 + _draw(static_cast<int>(bytes.size()) - 1));
    fs::resize_file(_model.path_of(*file), size);
    _model.hand_wrote(*file, bytes.substr(0, size));
    _done(*file + " cut off after " + std::to_string(size) + " of " + std::to_string(bytes.size()) +
          " bytes");
    return true;
}

// The shown entry's file as often as any other; one file always stays.
bool FileManagerHand::delete_file() {
    if (_model.files().size() < 2) return false;
    const auto shown = _model.shown_file();
    const bool the_shown = shown && fs::exists(_model.path_of(*shown)) && _draw(3) == 0;
    const auto file = the_shown ? shown : _pick([](const std::string&) { return true; });
    fs::remove(_model.path_of(*file));
    _model.hand_removed(*file);
    _done("deleted " + *file + (file == shown ? ", the shown entry's file" : ""));
    return true;
}

bool FileManagerHand::drop_non_profile() {
    if (!_room_for_one_more()) return false;
    std::vector<std::string> free;
    for (const auto& file : NON_PROFILE_FILES) {
        if (!fs::exists(_model.path_of(file))) free.push_back(file);
    }
    if (free.empty()) return false;
    const std::string file = free[static_cast<std::size_t>(_draw(int(free.size())))];
    const int kind = _draw(3);
    std::string bytes;
    std::string what;
    if (kind == 0) {
        bytes = "[\"q\", \"w\"]";
        what = "an array";
    } else if (kind == 1) {
        what = "an empty file";
    } else {
        // A profile all the same, which the program must pass over unread.
        ProfileData profile;
        profile.name = file.substr(0, file.size() - 5);
        bytes = dump_profile_json(profile.to_dict());
        bytes.insert(1, static_cast<std::size_t>(1024 * 1024 + _draw(64 * 1024)), ' ');
        what = "a profile of " + std::to_string(bytes.size()) + " bytes";
    }
    _write(file, bytes, true);
    _done("dropped " + what + " as " + file);
    return true;
}

bool FileManagerHand::change_mode() {
    const auto file = _pick_or_shown([&](const std::string& f) { return !_model.is_link(f); });
    if (!file) return false;
    const fs::perms modes[] = {fs::perms(0444), fs::perms(0600), fs::perms(0644)};
    const fs::perms mode = modes[_draw(3)];
    fs::permissions(_model.path_of(*file), mode, fs::perm_options::replace);
    _model.hand_set_mode(*file, mode);
    char octal[8];
    std::snprintf(octal, sizeof octal, "%04o", static_cast<unsigned>(mode));
    _done("mode of " + *file + " set to " + octal);
    return true;
}

// A copy of a profile beside the folder, and a link to it in the folder.
bool FileManagerHand::link_profile() {
    if (!_room_for_one_more()) return false;
    const auto file = _pick([&](const std::string& f) { return _model.profile_in(f).has_value(); });
    if (!file) return false;
    const std::string stem = file->substr(0, file->size() - 5);
    const std::string link = _free_name(stem, "link");
    // Beside the profile folder; each link a target of its own, which a trashed link still
    // points to.
    const fs::path shared = _model.path_of(*file).parent_path().parent_path() / "shared";
    fs::create_directories(shared);
    const fs::path target = shared / (std::to_string(++_links_made) + " " + link);
    std::ofstream(target, std::ios::binary | std::ios::trunc) << _model.bytes_of(*file);
    fs::create_symlink(target, _model.path_of(link));
    _model.hand_linked(link, target);
    _model.hand_wrote(link, _model.bytes_of(*file));
    _done("linked " + link + " to " + target.string() + ", a copy of " + *file);
    return true;
}

}  // namespace dravolin::soak
