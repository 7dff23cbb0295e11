#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "profiles/profile_data.hpp"

namespace dravolin {

// One profile file as the window lists it. Files, not names, are what an entry stands for:
// two files may hold one name (a copy made in a file manager).
struct ProfileEntry {
    std::filesystem::path file;
    // Its "name" member, or the file name without ".json" when it has none or cannot be read.
    std::string name;
    // Unique within one listing, valid UTF-8: the name, or "{name} ({file name})" for each file
    // but the name's own when several hold one name.
    std::string label;
    // Why the file cannot be opened for reading (a link to a file that is gone, no permission);
    // empty when it can. Such a file is listed all the same, so that its name does not vanish.
    std::string unreadable;
};

// A profile read from its file, or why it could not be.
struct LoadedProfile {
    std::optional<ProfileData> profile;
    std::string error;
};

// The profile store: one JSON file per profile in one directory. It keeps nothing in memory
// but the directory; every operation goes to the file system. Operations print one
// "[ConfigManager] ..." line for each outcome and never throw.
class ProfileStore {
  public:
    // Files larger than this are no profile: listing and loading pass them over.
    static constexpr std::uintmax_t MAX_FILE_SIZE = 1024 * 1024;
    // Why a save refuses a file whose mode or attributes forbid writing.
    static constexpr std::string_view READ_ONLY_REASON = "the file is read-only";

    // `profiles_dir` when given and not empty; otherwise `profiles` beside the executable, or
    // the per-user data directory's `profiles` when that one cannot be written. The directory
    // is created with its parents, and the default profile is saved when it holds no *.json
    // file. When no directory can be used, the store lists nothing and saves nothing, and
    // `unusable_reason` says why.
    explicit ProfileStore(std::optional<std::filesystem::path> profiles_dir = std::nullopt);

    // Empty when no directory could be used.
    const std::filesystem::path& profiles_dir() const { return _profiles_dir; }
    bool is_usable() const { return !_profiles_dir.empty(); }
    // Every directory tried and why it failed, when none could be used; empty otherwise.
    const std::string& unusable_reason() const { return _unusable_reason; }
    // Why the directory in use is not the first choice; empty when it is.
    const std::string& fallback_reason() const { return _fallback_reason; }

    // Profiles by name, through the file name rule: the first start's default profile, and
    // scripts and tests that work with names. The window works with the files it lists
    // (list_entries, load_file, save_to_file).
    // Writes a new file beside the old one and then puts it in the old one's place, so a
    // failed save leaves the previous file as it was. A link is written through to its target;
    // the file keeps its mode; a read-only file is not written (READ_ONLY_REASON).
    bool save_profile(const ProfileData& profile);
    std::optional<ProfileData> load_profile(const std::string& name);
    bool delete_profile(const std::string& name);
    // The names of `list_entries`, in code-point order, duplicates kept.
    std::vector<std::string> list_profiles() const;
    bool profile_exists(const std::string& name) const;
    // The profile that saving under `name` would write over (the "name" of the file the name
    // maps to, or that file's name); nothing when no such file exists.
    std::optional<std::string> profile_in_file_of(const std::string& name) const;
    // The file that saving under `name` writes: the one already holding it, else the file name
    // rule's.
    std::filesystem::path file_for_name(const std::string& name) const;
    // The first listed profile, or a new default one (not saved) when there is none.
    ProfileData get_default_profile();

    // Profiles by file: what the window's entries act on.
    // Every regular *.json file of at most MAX_FILE_SIZE bytes, sorted by name and then file
    // name. A file passed over (a pipe, a device, a larger file) is named in one line, once.
    std::vector<ProfileEntry> list_entries() const;
    // `name` is what the lines call it. A value left out of a profile that loads (a pace out of
    // range, a mark for a key not listed) gets a line of its own naming the member and why.
    LoadedProfile load_file(const std::filesystem::path& file, const std::string& name);
    // Why the file holds no profile (passed over, unreadable, not a profile), without a line;
    // nothing when it holds one.
    std::optional<std::string> problem_in(const std::filesystem::path& file) const;
    // Each returns why it failed, or nothing when it worked.
    std::optional<std::string> save_to_file(const ProfileData& profile,
                                            const std::filesystem::path& file);
    std::optional<std::string> delete_file(const std::filesystem::path& file,
                                           const std::string& name);

    // The file a profile name maps to: letters, numbers, spaces, "-" and "_" kept, spaces
    // trimmed, "Default" when nothing is left, ".json" appended; always directly in the
    // directory.
    std::filesystem::path profile_path(const std::string& name) const;

  private:
    std::vector<std::filesystem::path> _profile_files() const;
    // The file that holds the profile of that name: the file name rule's file, or one whose
    // name differs only in the case of its extension ("Foo.JSON"), so that listing, loading,
    // deleting and saving agree on the file a name means. Nothing when there is neither.
    std::optional<std::filesystem::path> _find_profile_file(const std::string& name) const;
    // Why the file is passed over (not a regular file, too large); nothing when it is not.
    std::optional<std::string> _passed_over(const std::filesystem::path& file) const;
    void _label(std::vector<ProfileEntry>& entries) const;
    // Throws with the reason when the file holds no profile; the values it leaves out go to
    // `refused` when given.
    ProfileData _read_profile(const std::filesystem::path& file,
                              std::vector<RefusedMember>* refused = nullptr) const;

    std::filesystem::path _profiles_dir;
    std::string _unusable_reason;
    std::string _fallback_reason;
    // Files already named as passed over: a folder is listed again on every change.
    mutable std::set<std::filesystem::path> _reported;
};

// The process-wide store over the default directory, made on first use.
ProfileStore& get_profile_store();

}  // namespace dravolin
