#pragma once

// What the profile folder must hold after each step of the user, and what the window shows
// meanwhile: the soak's own bookkeeping of a user's edits in the window and in a file manager,
// compared with the files.
//
// The folder the model expects is kept as a folder of its own (the scratch folder), so that
// the program's store, run over it, tells which entries the drop-down must list, under which
// labels, and which of them load: the model writes down what the user did and leaves those rules
// to the store.

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "profiles/profile_data.hpp"
#include "profiles/profile_store.hpp"
#include "trash_model.hpp"

namespace dravolin::soak {

class ProfileModel {
  public:
    // `scratch`: an empty folder for the expected files; `trash`: where Delete moves them.
    ProfileModel(std::filesystem::path directory, std::filesystem::path scratch,
                 std::filesystem::path trash);

    // Writes a profile file as the soak's starting state.
    void write_initial(const ProfileData& profile);
    // The program shows the first entry that loads at start.
    void program_started();

    // The window's settings, edited by the user's clicks.
    ProfileData& shown() { return _shown; }
    const ProfileData& shown() const { return _shown; }
    // The drop-down's entries, in its order; their files are the expected ones.
    std::vector<ProfileEntry> entries() const;
    std::vector<std::string> labels() const;
    // The first entry that loads, as after start and Delete.
    std::optional<ProfileEntry> first_that_loads() const;
    // What the drop-down reads: the shown entry's label, or "Default" for the built-in settings.
    std::string shown_label() const;
    // The file of the entry shown; nothing for the built-in settings.
    std::optional<std::string> shown_file() const;
    // Whether the panel's notice names files that failed (it moves the column's lower half).
    bool notice_shown() const { return _notice; }
    // Whether the window's settings differ from the profile as loaded or saved: a pick, Save as,
    // a profile asked for by the command line and the close box ask about them first.
    bool modified() const { return _shown != _loaded; }

    // A pick of the entry with that label: true when it loads and the panels show it; false
    // when the program must say it could not, and nothing changes.
    bool select(const std::string& label);

    // What a Save or Save as writes, and the question the program asks first.
    enum class Question { none, replace_file, replace_profile, replace_changed_file };
    struct Write {
        std::string file;
        std::string name;
        Question question;
    };
    Write save_target() const;
    Write save_as_target(const std::string& name) const;
    // The program wrote the shown settings under the write's name.
    void written(const Write& write);
    // Whether the program refuses the write, and why: its file is read-only.
    bool refuses(const Write& write) const { return read_only(write.file); }

    // What Delete does now: nothing (one entry listed), take the entry off the list (the shown
    // entry's file is gone), or, asked first, move the file named to the trash.
    struct Removal {
        enum { refused, drops_entry, deletes } outcome;
        std::string file;
    };
    Removal removal() const;
    // The file gone, the first entry that loads shown.
    void removed(const std::string& file);
    // The file moved to the trash, and gone as above.
    void trashed(const std::string& file);
    long files_trashed() const { return _trash.files(); }

    // The file manager's hand: file names in the expected folder, their bytes, and the hand's
    // own changes, which the program must take as they are. The shown entry's file, changed
    // while the window has no unsaved changes, is loaded again.
    std::vector<std::string> files() const;
    std::string bytes_of(const std::string& file) const;
    // The file's profile, when it holds one the program loads.
    std::optional<ProfileData> profile_in(const std::string& file) const;
    std::filesystem::path path_of(const std::string& file) const { return _directory / file; }
    void hand_wrote(const std::string& file, const std::string& bytes);
    void hand_removed(const std::string& file);
    // A new file in the old one's place (an editor's save beside it and renamed over it): no
    // link any more, and a mode of the hand's default.
    void hand_replaced(const std::string& file);
    // A mode set in the file manager, which a Save keeps; without a write bit, Save refuses it.
    void hand_set_mode(const std::string& file, std::filesystem::perms mode);
    bool read_only(const std::string& file) const;
    // The file made a symbolic link to `target`, outside the folder: a Save writes through it
    // and leaves the link.
    void hand_linked(const std::string& file, const std::filesystem::path& target);
    bool is_link(const std::string& file) const { return _links.count(file) != 0; }

    // Each file's difference from the model (its bytes, mode, link, or a file that should not
    // be there, of any kind), and the trash's, one line each.
    std::vector<std::string> differences() const;
    // After no difference: the bytes the program wrote are what later steps must leave.
    void settle();
    // The model takes the files' word for it, so that one fault is counted once.
    void adopt_disk();

  private:
    std::filesystem::path _expected(const std::string& file) const { return _scratch / file; }
    std::optional<ProfileEntry> _entry_in(const std::string& file) const;
    std::optional<ProfileEntry> _listed(const std::string& label) const;
    // The entry a Save or Delete acts on: the shown one, else the one labelled as the
    // built-in settings.
    std::optional<ProfileEntry> _acted_on() const;
    Question _question(const std::string& file, bool ask_for_shown) const;
    void _show(const ProfileEntry& entry);
    void _show_first_that_loads();
    // What the program does when it lists the folder again.
    void _relist();
    // The hand changed `file`: the shown entry follows it.
    void _follow(const std::string& file);
    void _forget(const std::string& file);
    std::vector<std::string> _nature_differences() const;

    std::filesystem::path _directory;
    std::filesystem::path _scratch;
    ProfileStore _store;
    // Files just written by the program: their profile is known, their exact text is not.
    std::set<std::string> _unsettled;
    ProfileData _shown;
    // The shown settings as loaded or saved.
    ProfileData _loaded;
    // The shown entry's file was changed by the hand while the window had unsaved changes: a
    // Save asks before it replaces it.
    bool _changed_on_disk = false;
    // The file the panels' settings came from; nothing for the built-in settings.
    std::optional<ProfileEntry> _shown_entry;
    bool _notice = false;
    // Modes the hand set, and links it made with their targets.
    std::map<std::string, std::filesystem::perms> _modes;
    std::map<std::string, std::filesystem::path> _links;
    TrashModel _trash;
};

}  // namespace dravolin::soak
