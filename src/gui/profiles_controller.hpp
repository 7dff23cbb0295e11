#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "profiles/profile_data.hpp"
#include "profiles/profile_store.hpp"

class QWidget;

namespace dravolin::gui {

class ProfilesPanel;

// The profile flows of the window: which file the panels show, picking, Save, Save as and
// Delete, and the drop-down kept in step with the folder. Each drop-down entry is one file; the
// panels show the profile of `_shown` (the built-in default when none), and a file is written
// only by the user's Save, never over a file that holds no profile without a question naming it.
// Failures are shown in the window: a message box for what the user just did, the panel's
// notice for what happened on its own (at start, no folder).
class ProfilesController : public QObject {
    Q_OBJECT

  public:
    struct Hooks {
        // Puts a loaded profile into the panels, the hotkey bindings and the engine.
        std::function<void(const ProfileData&)> apply;
        // The settings the panels show.
        std::function<ProfileData()> current_settings;
        // Whether the window is closing: a dialog's answer then writes nothing.
        std::function<bool()> closing;
        // Whether the settings shown differ from the profile as loaded or saved.
        std::function<bool()> modified;
        // The settings shown were written, as this profile.
        std::function<void(const ProfileData&)> saved;
    };

    ProfilesController(ProfileStore& store, ProfilesPanel& panel, QWidget& window, Hooks hooks);

    // Shows the first listed profile that loads, else the built-in default.
    void load_initial();
    // The panel's requests, each with the label the drop-down shows.
    void select(const std::string& label);
    // Whether the settings were written.
    bool save(const std::string& label);
    void save_as();
    void remove(const std::string& label);
    // Before the window closes with unsaved changes: Save, Discard or Cancel. Whether it may
    // close.
    bool may_close();
    void open_folder() const;
    // A request from outside the window: shows the entry listed under `label`, or else the first
    // whose profile is named so. No message box: the reason comes back when none loads.
    std::optional<std::string> show_named(const std::string& label);

    // The files the drop-down lists, in its order.
    const std::vector<ProfileEntry>& entries() const { return _entries; }
    // How long the drop-down waits after a change in the folder before it lists it again: a
    // save is a write and a rename, a copy many writes.
    static constexpr int REFRESH_DELAY_MS = 150;

  private:
    void _refresh();
    // The shown profile follows its file: reloaded when it changes and nothing was edited,
    // otherwise a notice.
    void _follow_shown_file();
    void _watch_files(const QStringList& files);
    void _show_first_that_loads();
    std::optional<std::string> _show_named_now(const std::string& label);
    // Asks what becomes of unsaved changes before `doing` would replace them: whether to go on.
    bool _settle_changes(const QString& question);
    void _show(const ProfileEntry& entry, const ProfileData& profile);
    void _show_default();
    // The drop-down back on the profile the panels show.
    void _show_current();
    std::optional<ProfileEntry> _listed(const std::string& label) const;
    std::optional<ProfileEntry> _shown_or_listed(const std::string& label) const;
    std::optional<ProfileEntry> _entry_in(const std::filesystem::path& file) const;
    // Whether writing `profile_name` into `file` may go ahead: asks before replacing a file
    // that holds no profile, or another profile's file (also the shown one's when `ask_for_shown`).
    bool _may_write(const std::filesystem::path& file, const std::string& profile_name,
                    bool ask_for_shown);
    bool _ask(const QString& title, const QString& question);
    // Whether the file was changed on disk since the panels showed what it held.
    bool _changed_on_disk(const std::filesystem::path& file) const;
    bool _confirm_delete(const ProfileEntry& entry, bool to_trash);
    // Moves the file to the trash, or deletes it when there is none; why it failed, if it did.
    std::optional<std::string> _remove_file(const ProfileEntry& entry, bool to_trash);
    bool _write(ProfileData profile, const std::filesystem::path& file);
    void _warn(const QString& title, const QString& text);
    std::string _shown_label() const;

    ProfileStore& _store;
    ProfilesPanel& _panel;
    QWidget& _window;
    Hooks _hooks;
    std::vector<ProfileEntry> _entries;
    // The file whose profile the panels show; nothing for the built-in default.
    std::optional<ProfileEntry> _shown;
    // Its file's bytes as loaded or saved, and as last seen on disk (nothing: gone).
    std::string _loaded_bytes;
    std::optional<std::string> _seen_bytes;
    QFileSystemWatcher _watcher;
    QTimer _refresh_timer;
};

}  // namespace dravolin::gui
