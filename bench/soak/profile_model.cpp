/*
 * Replays each step of the user on a scratch folder of expected files, then compares the real
 * folder with it. A ProfileStore over the scratch folder gives entries, labels and file names; the
 * model itself keeps the shown settings and entry, the modes, the links and the trash. A step asks
 * save_target(), save_as_target() or removal() first and is recorded with written(), removed() or
 * trashed(). After differences(), settle() takes over the text the program wrote, or adopt_disk()
 * resets the model to the disk.
 */
#include "profile_model.hpp"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "profiles/profile_json.hpp"

namespace dravolin::soak {

namespace fs = std::filesystem;

namespace {

// What the drop-down reads with no file shown, and the name those settings are saved under.
const std::string BUILT_IN = "Default";

// A file there while the store is made, so that it writes no default profile of its own.
const fs::path& with_a_file(const fs::path& folder) {
    fs::create_directories(folder);
    // The temporary stream closes at the end of this statement, so the file is complete on disk
    // before the store is made.
    std::ofstream(folder / "placeholder.json") << "{}";
    return folder;
}

// A missing file reads as an empty string, just like an empty one, so callers that must tell them
// apart ask fs::exists() first.
std::string read_bytes(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

void write_bytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

std::optional<ProfileData> parse(const std::string& bytes) {
    try {
        return ProfileData::from_dict(parse_profile_json(bytes));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The profile it holds, or its size and start for what is none.
std::string describe(const std::string& bytes) {
    if (const auto profile = parse(bytes)) return profile->to_dict().dump();
    std::string start = bytes.substr(0, 60);
    std::replace(start.begin(), start.end(), '\n', ' ');
    return std::to_string(bytes.size()) + " bytes \"" + start + "\"";
}

std::set<std::string> json_files(const fs::path& folder) {
    std::set<std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        // The match is exact: a file named just ".json" has no extension to std::filesystem and
        // falls to other_files().
        if (entry.path().extension() == ".json") files.insert(entry.path().filename().string());
    }
    return files;
}

// What else the folder holds: nothing the program leaves there (a save's temporary file, a copy
// of unsaved changes) may stay after a step.
std::vector<std::string> other_files(const fs::path& folder) {
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".json") files.push_back(entry.path().filename().string());
    }
    return files;
}

constexpr fs::perms WRITE_BITS =
    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;

std::string octal(fs::perms mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & fs::perms::mask));
    return text;
}

std::string file_name(const ProfileEntry& entry) {
    return entry.file.filename().string();
}

}  // namespace

// Members are made in the header's order: _scratch must come before _store, which is made over it
// through with_a_file(). The placeholder is removed in the body, once the store exists.
ProfileModel::ProfileModel(fs::path directory, fs::path scratch, fs::path trash)
    : _directory(std::move(directory)),
      _scratch(std::move(scratch)),
      _store(with_a_file(_scratch)),
      _trash(std::move(trash)) {
    fs::remove(_scratch / "placeholder.json");
}

void ProfileModel::write_initial(const ProfileData& profile) {
    const std::string file = _store.file_for_name(profile.name).filename().string();
    // Both folders get the same bytes and the file is not marked unsettled, so it is compared byte
    // by byte from the start. The shown entry is left for program_started() to pick.
    const std::string bytes = dump_profile_json(profile.to_dict());
    write_bytes(_directory / file, bytes);
    write_bytes(_expected(file), bytes);
}

void ProfileModel::program_started() {
    _show_first_that_loads();
}

std::vector<ProfileEntry> ProfileModel::entries() const {
    return _store.list_entries();
}

std::vector<std::string> ProfileModel::labels() const {
    std::vector<std::string> labels;
    for (const auto& entry : entries()) labels.push_back(entry.label);
    return labels;
}

std::optional<ProfileEntry> ProfileModel::first_that_loads() const {
    for (const auto& entry : entries()) {
        if (profile_in(file_name(entry))) return entry;
    }
    return std::nullopt;
}

std::string ProfileModel::shown_label() const {
    return _shown_entry ? _shown_entry->label : BUILT_IN;
}

std::optional<std::string> ProfileModel::shown_file() const {
    if (!_shown_entry) return std::nullopt;
    return file_name(*_shown_entry);
}

std::optional<ProfileEntry> ProfileModel::_entry_in(const std::string& file) const {
    for (const auto& entry : entries()) {
        if (file_name(entry) == file) return entry;
    }
    return std::nullopt;
}

std::optional<ProfileEntry> ProfileModel::_listed(const std::string& label) const {
    for (const auto& entry : entries()) {
        if (entry.label == label) return entry;
    }
    return std::nullopt;
}

void ProfileModel::_show(const ProfileEntry& entry) {
    // Only for an entry whose file loads: the optional is dereferenced unchecked, so callers ask
    // profile_in() first.
    _shown = *profile_in(file_name(entry));
    _loaded = _shown;
    _shown_entry = entry;
    _changed_on_disk = false;
}

// Files before the first that loads are named in the notice.
void ProfileModel::_show_first_that_loads() {
    const auto first = first_that_loads();
    if (first) {
        _show(*first);
    } else {
        _shown = ProfileData{};
        _loaded = _shown;
        _shown_entry.reset();
        _changed_on_disk = false;
    }
    // With the first listed file broken and the second good, the second is shown with the notice.
    // If none of the listed files loads, the notice goes with the built-in settings; an empty
    // folder gives no notice.
    _notice = !entries().empty() && (!first || file_name(entries().front()) != file_name(*first));
}

// The shown entry stays shown: under its file's new label, or, with its file gone, under its
// old one unless another entry now has that label.
void ProfileModel::_relist() {
    if (!_shown_entry) return;
    const std::string file = file_name(*_shown_entry);
    if (auto now = _entry_in(file)) {
        _shown_entry = std::move(now);
    } else if (_listed(_shown_entry->label)) {
        // With work.json gone and another file now labelled "Work", a shown entry named "Work"
        // reads "Work (work.json)", which keeps the two apart.
        _shown_entry->label = _shown_entry->name + " (" + file + ")";
    }
}

bool ProfileModel::select(const std::string& label) {
    const auto entry = _listed(label);
    if (!entry || !profile_in(file_name(*entry))) return false;
    _show(*entry);
    _notice = false;
    return true;
}

std::optional<ProfileEntry> ProfileModel::_acted_on() const {
    if (_shown_entry) return _shown_entry;
    // With the built-in settings shown, a file listed as "Default" is the one a Save writes to and
    // Delete removes.
    return _listed(BUILT_IN);
}

// The order of the tests decides the question: a shown file that has since been broken asks
// replace_file, even if it was also changed behind unsaved settings. Save passes false, so the
// shown entry's own unchanged file needs no question; Save as passes true and asks for that file
// too.
ProfileModel::Question ProfileModel::_question(const std::string& file, bool ask_for_shown) const {
    if (!fs::exists(_expected(file))) return Question::none;
    if (_store.problem_in(_expected(file))) return Question::replace_file;
    if (!ask_for_shown && _shown_entry && file_name(*_shown_entry) == file)
        return _changed_on_disk ? Question::replace_changed_file : Question::none;
    return Question::replace_profile;
}

ProfileModel::Write ProfileModel::save_target() const {
    // A shown entry is saved to its own file even when that file is gone; the question is then
    // none and the file is written anew.
    if (const auto entry = _acted_on())
        return {file_name(*entry), entry->name, _question(file_name(*entry), false)};
    const std::string file = _store.file_for_name(BUILT_IN).filename().string();
    return {file, BUILT_IN, _question(file, false)};
}

ProfileModel::Write ProfileModel::save_as_target(const std::string& name) const {
    const std::string file = _store.file_for_name(name).filename().string();
    return {file, name, _question(file, true)};
}

void ProfileModel::written(const Write& write) {
    // Renamed first, so that _loaded and the expected file both carry the new name and modified()
    // turns false.
    _shown.name = write.name;
    _loaded = _shown;
    _changed_on_disk = false;
    write_bytes(_expected(write.file), dump_profile_json(_shown.to_dict()));
    _unsettled.insert(write.file);
    _relist();
    // Looked up after the write, since a new file is listed only once it is in the scratch folder.
    // After a Save as this moves the shown entry to the new file.
    if (auto entry = _entry_in(write.file)) _shown_entry = std::move(entry);
    _notice = false;
}

ProfileModel::Removal ProfileModel::removal() const {
    const auto entry = _acted_on();
    if (!entry) return {Removal::refused, {}};
    const std::string file = file_name(*entry);
    // Tested before the number of entries: an entry whose file is gone can be dropped even with
    // one file left or none, while the last existing file is refused.
    if (!fs::exists(_expected(file))) return {Removal::drops_entry, file};
    if (entries().size() < 2) return {Removal::refused, {}};
    return {Removal::deletes, file};
}

void ProfileModel::trashed(const std::string& file) {
    // The bytes are read before removed() deletes the expected file; the other way round the trash
    // would be told of an empty one.
    _trash.moved(_directory / file, bytes_of(file));
    removed(file);
}

void ProfileModel::removed(const std::string& file) {
    // fs::remove() does not throw for a missing file, so this also serves an entry whose file is
    // already gone.
    fs::remove(_expected(file));
    _forget(file);
    _shown_entry.reset();
    _show_first_that_loads();
}

std::vector<std::string> ProfileModel::files() const {
    const auto files = json_files(_scratch);
    return {files.begin(), files.end()};
}

std::string ProfileModel::bytes_of(const std::string& file) const {
    return read_bytes(_expected(file));
}

std::optional<ProfileData> ProfileModel::profile_in(const std::string& file) const {
    if (_store.problem_in(_expected(file))) return std::nullopt;
    return parse(bytes_of(file));
}

void ProfileModel::hand_wrote(const std::string& file, const std::string& bytes) {
    write_bytes(_expected(file), bytes);
    // The hand's bytes are known exactly, so the file goes back to byte-by-byte comparison.
    _unsettled.erase(file);
    _relist();
    _follow(file);
}

// Unchanged settings are loaded again from a file that still holds a profile; a file that does
// not, or changed settings, stay as they are until a pick or a Save.
void ProfileModel::_follow(const std::string& file) {
    if (shown_file() != file) return;
    if (modified()) {
        _changed_on_disk = true;
    } else if (profile_in(file)) {
        _show(*_entry_in(file));
    }
}

void ProfileModel::hand_removed(const std::string& file) {
    fs::remove(_expected(file));
    _forget(file);
    _relist();
}

void ProfileModel::_forget(const std::string& file) {
    // A later file of the same name must not inherit the looser comparison, nor this one's mode
    // and link.
    _unsettled.erase(file);
    hand_replaced(file);
}

void ProfileModel::hand_replaced(const std::string& file) {
    _modes.erase(file);
    _links.erase(file);
}

void ProfileModel::hand_set_mode(const std::string& file, fs::perms mode) {
    _modes[file] = mode;
}

bool ProfileModel::read_only(const std::string& file) const {
    const auto mode = _modes.find(file);
    // One write bit of any kind makes it writable: 0444 & 0222 is 0, so read-only, while 0644 &
    // 0222 is 0200. A file with no recorded mode counts as writable.
    return mode != _modes.end() && (mode->second & WRITE_BITS) == fs::perms::none;
}

void ProfileModel::hand_linked(const std::string& file, const fs::path& target) {
    // fs::status() follows links, so a mode kept here would be compared with the target's.
    _modes.erase(file);
    _links[file] = target;
}

std::vector<std::string> ProfileModel::_nature_differences() const {
    std::vector<std::string> differences;
    for (const auto& [file, mode] : _modes) {
        const auto actual = fs::status(_directory / file).permissions() & fs::perms::mask;
        if (fs::exists(_directory / file) && actual != mode)
            differences.push_back(file + " has mode " + octal(actual) + ", expected " +
                                  octal(mode));
    }
    for (const auto& [file, target] : _links) {
        const fs::path path = _directory / file;
        // is_symlink() looks at the link itself, so a link whose target is gone still passes.
        if (!fs::is_symlink(path)) {
            differences.push_back(file + " is no longer a link to " + target.string());
        } else if (fs::read_symlink(path) != target) {
            differences.push_back(file + " links to " + fs::read_symlink(path).string() +
                                  ", expected " + target.string());
        }
    }
    for (const auto& file : other_files(_directory))
        differences.push_back(file + " was left in the folder");
    return differences;
}

std::vector<std::string> ProfileModel::differences() const {
    std::vector<std::string> differences;
    const auto actual = json_files(_directory);
    for (const auto& file : actual) {
        const std::string bytes = read_bytes(_directory / file);
        if (!fs::exists(_expected(file))) {
            differences.push_back(file + " was written, none was expected: " + describe(bytes));
            continue;
        }
        const std::string expected = bytes_of(file);
        // Two texts that both fail to parse would compare equal as empty optionals, so the first
        // test demands a profile on disk.
        const bool same = _unsettled.count(file) ? parse(bytes) && parse(bytes) == parse(expected)
                                                 : bytes == expected;
        if (!same)
            differences.push_back(file + " holds " + describe(bytes) + ", expected " +
                                  describe(expected));
    }
    for (const auto& file : files()) {
        if (!actual.count(file)) differences.push_back(file + " is missing");
    }
    for (auto& difference : _nature_differences()) differences.push_back(std::move(difference));
    for (auto& difference : _trash.differences()) differences.push_back(std::move(difference));
    return differences;
}

void ProfileModel::settle() {
    for (const auto& file : _unsettled) {
        // A file missing from the folder keeps its expected text instead of being overwritten with
        // nothing.
        if (fs::exists(_directory / file))
            write_bytes(_expected(file), read_bytes(_directory / file));
    }
    _unsettled.clear();
}

void ProfileModel::adopt_disk() {
    // Emptied first, so that files no longer on disk leave the model too.
    for (const auto& file : files()) fs::remove(_expected(file));
    _modes.clear();
    _links.clear();
    _trash.adopt();
    for (const auto& file : json_files(_directory)) {
        write_bytes(_expected(file), read_bytes(_directory / file));
        // The copy above reads through a link, so the link itself is recorded apart.
        if (fs::is_symlink(_directory / file)) _links[file] = fs::read_symlink(_directory / file);
    }
    _unsettled.clear();
    // The shown settings stay as they are; only the shown entry is brought up to date.
    _relist();
}

}  // namespace dravolin::soak
