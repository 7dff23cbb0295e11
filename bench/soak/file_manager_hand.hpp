#pragma once

// The user's other hand, in a file manager and a text editor on the profile folder between the
// clicks in the window: it copies profile files (the copy keeps its name member), edits their
// keys and now and then their name, breaks them (invalid JSON, or cut off mid-file), deletes
// them (the shown one too) and drops in files that hold no profile (an array, an empty file, one
// past 1 MiB). An edit is written the way most editors save, beside the file and renamed over
// it, or into the file itself, as some do (not into a read-only file). It also changes a file's
// mode (read-only among them) and puts in a profile kept elsewhere, shared with others, as a
// symbolic link. The shown entry's file is its choice more often than the others. The model
// learns each change as the user's own.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "profile_model.hpp"
#include "soak_log.hpp"

namespace dravolin::soak {

class FileManagerHand {
  public:
    // One-letter keys a profile is given, in the window or in a file.
    static constexpr std::string_view KEY_LETTERS = "qwertasdfgzxcv";

    // `draw(n)`: a number below n from the user's seeded generator.
    FileManagerHand(ProfileModel& model, SoakLog& log, std::function<int(int)> draw);

    // Each false when the folder gives it nothing to work on.
    bool copy_file();
    bool edit_file(bool in_place);
    // Invalid JSON saved over it; its name member stays readable.
    bool break_file();
    // Cut off in place, as a copy that stopped half-way.
    bool cut_file();
    bool delete_file();
    bool drop_non_profile();
    // 0444, 0600 or 0644.
    bool change_mode();
    bool link_profile();
    long changes() const { return _changes; }

  private:
    template <typename Wanted>
    std::optional<std::string> _pick(Wanted wanted);
    // The shown entry's file one time in three when it is wanted, else any wanted file.
    template <typename Wanted>
    std::optional<std::string> _pick_or_shown(Wanted wanted);
    std::string _free_name(const std::string& stem, const std::string& suffix) const;
    bool _room_for_one_more() const;
    void _write(const std::string& file, const std::string& bytes, bool in_place);
    void _done(const std::string& what);

    ProfileModel& _model;
    SoakLog& _log;
    std::function<int(int)> _draw;
    long _changes = 0;
    long _links_made = 0;
};

}  // namespace dravolin::soak
