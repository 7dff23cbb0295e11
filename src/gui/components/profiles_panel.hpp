#pragma once

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QFrame>

class QComboBox;
class QLayout;
class QPushButton;

namespace dravolin::gui {

class ElidedLabel;

// The saved profiles' names in a drop-down, with Save and Delete for the name shown and Save as
// for a new name. It reads and writes no file and asks for no name: the controller does, through
// the callbacks.
class ProfilesPanel : public QFrame {
    Q_OBJECT

  public:
    using NameCallback = std::function<void(const std::string&)>;
    using Callback = std::function<void()>;

    // Each may be empty; an empty one is skipped.
    struct Callbacks {
        NameCallback on_profile_select;  // the user picked a name, also the one shown
        NameCallback on_save;            // with the name shown
        Callback on_save_as;
        NameCallback on_delete;  // with the name shown
        Callback on_open_folder;
    };

    // An empty list offers "Default" alone.
    explicit ProfilesPanel(QWidget* parent = nullptr, std::vector<std::string> profiles = {},
                           Callbacks callbacks = {});

    NameCallback on_profile_select;
    NameCallback on_save;
    Callback on_save_as;
    NameCallback on_delete;
    Callback on_open_folder;

    const std::vector<std::string>& profiles() const { return _profiles; }
    QComboBox* profile_dropdown() const { return _profile_dropdown; }
    QPushButton* save_button() const { return _save_button; }
    QPushButton* delete_button() const { return _delete_button; }
    QPushButton* save_as_button() const { return _save_as_button; }
    QPushButton* open_folder_button() const { return _open_folder_button; }
    // The controls in reading order: the drop-down, Save, Delete, then the row below.
    std::vector<QWidget*> focus_chain() const;
    ElidedLabel* notice_label() const { return _notice; }

    // Replaces the choices; the shown name stays, even when it is no longer among them. Each
    // choice in `unreadable` is marked as a file that cannot be read, with the reason as its tip.
    // Names are shown with display_profile_name; the callbacks get them as given.
    void set_profiles(std::vector<std::string> profiles,
                      std::map<std::string, std::string> unreadable = {});
    // Why the choice is marked as unreadable; empty when it is not.
    std::string unreadable_reason(const std::string& name) const;
    // Shows `name` when it is among the choices; otherwise nothing changes.
    void set_current_profile(const std::string& name);
    // The name the drop-down shows.
    std::string get_current_profile() const;
    // Appends `name` when it is not among the choices; the shown name stays.
    void add_profile(const std::string& name);
    // Removes `name` when it is among more than one choice and shows the first one left.
    void remove_profile(const std::string& name);
    // Shows `name`, also when it is not among the choices (as the profile the window shows
    // although its file is gone, or the built-in default).
    void show_profile(const std::string& name);
    // Marks the entry shown as changed since it was loaded or saved; the mark stays with the
    // shown entry.
    void set_modified(bool modified);
    // What the drop-down shows for an entry: its label, marked as editors mark a changed file.
    static QString entry_text(const std::string& label, bool modified);

    // A line under the buttons on what went wrong with the profiles, cut to the panel's width
    // and whole in its tool tip; empty hides it.
    void set_notice(const std::string& text);
    std::string notice() const;
    // The folder the profiles live in, for the heading's tool tip and "Open profiles folder";
    // `note` says why it is not the usual one. An empty folder turns the action off.
    void set_folder(const std::string& folder, const std::string& note = {});
    // Turns Save, Save as and Delete off with `reason` as their tool tip; empty turns them on.
    void set_saving_blocked(const std::string& reason);

  private:
    bool _offers(const std::string& name) const;
    void _refresh_choices(const std::string& shown);
    void _show(const std::string& name);
    void _mark_shown();
    void _build_buttons();

    std::vector<std::string> _profiles;
    std::map<std::string, std::string> _unreadable;
    // The shown name when it is not among the choices (the drop-down then shows it escaped, as
    // its placeholder).
    std::string _unlisted_shown;
    bool _modified = false;
    QComboBox* _profile_dropdown;
    QPushButton* _save_button;
    QPushButton* _delete_button;
    QPushButton* _save_as_button;
    QPushButton* _open_folder_button;
    ElidedLabel* _notice;
    QWidget* _notice_row = nullptr;
    // The padded cells of Open profiles folder and Save as.
    std::array<QLayout*, 2> _lower_row{};
};

}  // namespace dravolin::gui
