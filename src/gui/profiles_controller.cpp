#include "gui/profiles_controller.hpp"

#include <map>
#include <system_error>
#include <utility>

#include <QClipboard>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include "core/platform/file_system.hpp"
#include "core/text/unicode_text.hpp"
#include "gui/components/profiles_panel.hpp"
#include "gui/theme/theme.hpp"
#include "profiles/profile_name_display.hpp"

namespace dravolin::gui {

namespace {

constexpr std::string_view BUILT_IN_LABEL = "Default";

// As the window's texts name a file: on one line, whatever its name holds.
QString file_name(const std::filesystem::path& file) {
    return to_qstring(display_profile_name(path_to_utf8(file.filename())));
}

QString folder_text(const std::filesystem::path& folder) {
    return QString::fromStdString(path_to_utf8(folder));
}

// A label as the window shows it: one line, whatever a hand put in the file.
QString displayed(const std::string& label) {
    return to_qstring(display_profile_name(label));
}

// Room beside a dialog's title for the window manager's buttons and margins: the title bar's
// font is the window manager's, a little larger than the window's at most.
constexpr int TITLE_BAR_EXTRA = 160;

bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code error;
    return a == b || std::filesystem::equivalent(a, b, error);
}

}  // namespace

ProfilesController::ProfilesController(ProfileStore& store, ProfilesPanel& panel, QWidget& window,
                                       Hooks hooks)
    : QObject(&window), _store(store), _panel(panel), _window(window), _hooks(std::move(hooks)) {
    _refresh_timer.setSingleShot(true);
    _refresh_timer.setInterval(REFRESH_DELAY_MS);
    connect(&_refresh_timer, &QTimer::timeout, this, [this] { _refresh(); });
    // Files copied, edited or deleted in a file manager show in the drop-down without a restart.
    connect(&_watcher, &QFileSystemWatcher::directoryChanged, this,
            [this] { _refresh_timer.start(); });
    // A file written in place (an editor, a shell redirection) changes no entry of the folder.
    connect(&_watcher, &QFileSystemWatcher::fileChanged, this, [this] { _refresh_timer.start(); });
}

// ---- what the drop-down lists and shows ------------------------------------------------------

void ProfilesController::load_initial() {
    _refresh();
    if (!_store.is_usable()) {
        const std::string reason = "Profiles cannot be saved: no folder could be written (" +
                                   _store.unusable_reason() + ")";
        _panel.set_saving_blocked(reason);
        _panel.set_notice(reason);
        _panel.set_folder({});
        _show_default();
        return;
    }
    const std::string& fallback = _store.fallback_reason();
    _panel.set_folder(path_to_utf8(_store.profiles_dir()),
                      fallback.empty() ? "" : "The usual folder could not be used: " + fallback);
    _watcher.addPath(folder_text(_store.profiles_dir()));
    _show_first_that_loads();
}

// The entry shown stays shown, under its new label when look-alikes came or went, and under its
// old one when its file has gone (a Save writes it again).
void ProfilesController::_refresh() {
    _entries = _store.list_entries();
    std::vector<std::string> labels;
    std::map<std::string, std::string> unreadable;
    QStringList files;
    for (const auto& entry : _entries) {
        labels.push_back(entry.label);
        if (!entry.unreadable.empty()) unreadable[entry.label] = entry.unreadable;
        files << folder_text(entry.file);
    }
    _watch_files(files);
    _panel.set_profiles(std::move(labels), std::move(unreadable));
    if (_shown) {
        if (auto now = _entry_in(_shown->file)) {
            _shown = std::move(now);
        } else if (_listed(_shown->label)) {
            // Its name went to a look-alike: the label says which file a Save writes again.
            _shown->label = _shown->name + " (" + path_to_utf8(_shown->file.filename()) + ")";
        }
    }
    _show_current();
}

void ProfilesController::_watch_files(const QStringList& files) {
    if (!_store.is_usable()) return;
    if (const QStringList watched = _watcher.files(); !watched.isEmpty()) {
        _watcher.removePaths(watched);
    }
    if (!files.isEmpty()) _watcher.addPaths(files);
}

// Files that fail are named in the notice, with the reason; the console has each one's line.
void ProfilesController::_show_first_that_loads() {
    QStringList failures;
    bool shown = false;
    for (const auto& entry : _entries) {
        LoadedProfile loaded = _store.load_file(entry.file, entry.label);
        if (loaded.profile) {
            _show(entry, *loaded.profile);
            shown = true;
            break;
        }
        failures << QString("%1 (%2)").arg(file_name(entry.file), to_qstring(loaded.error));
    }
    if (!shown) _show_default();
    if (failures.isEmpty()) {
        _panel.set_notice({});
        return;
    }
    const QString showing = _shown ? QString("\"%1\"").arg(displayed(_shown->label))
                                   : QStringLiteral("the built-in settings");
    _panel.set_notice(
        QString("Could not load %1. Showing %2.").arg(failures.join("; "), showing).toStdString());
}

void ProfilesController::_show(const ProfileEntry& entry, const ProfileData& profile) {
    _hooks.apply(profile);
    _shown = entry;
    _panel.show_profile(entry.label);
}

// The built-in settings belong to no file: a Save of them asks before it replaces one.
void ProfilesController::_show_default() {
    _hooks.apply(ProfileData{});
    _shown.reset();
    _panel.show_profile(std::string(BUILT_IN_LABEL));
}

void ProfilesController::_show_current() {
    _panel.show_profile(_shown_label());
}

std::string ProfilesController::_shown_label() const {
    return _shown ? _shown->label : std::string(BUILT_IN_LABEL);
}

std::optional<ProfileEntry> ProfilesController::_listed(const std::string& label) const {
    for (const auto& entry : _entries) {
        if (entry.label == label) return entry;
    }
    return std::nullopt;
}

// Save and Delete pass the label the drop-down shows: the shown profile's, also when its file
// has gone and it is listed no more.
std::optional<ProfileEntry> ProfilesController::_shown_or_listed(const std::string& label) const {
    if (_shown && _shown->label == label) return _shown;
    return _listed(label);
}

std::optional<ProfileEntry> ProfilesController::_entry_in(const std::filesystem::path& file) const {
    for (const auto& entry : _entries) {
        if (same_file(entry.file, file)) return entry;
    }
    return std::nullopt;
}

// ---- the user's requests ---------------------------------------------------------------------

// A file that fails to load changes nothing: the drop-down goes back to the profile the panels
// show, so that a Save cannot write those settings into the broken file.
void ProfilesController::select(const std::string& label) {
    const auto entry = _listed(label);
    if (!entry) {
        _show_current();
        return;
    }
    LoadedProfile loaded = _store.load_file(entry->file, entry->label);
    if (!loaded.profile) {
        _show_current();
        _warn("Profile not loaded",
              QString("\"%1\" could not be loaded from %2:\n%3\n\nThe window still shows \"%4\".")
                  .arg(displayed(label), file_name(entry->file), to_qstring(loaded.error),
                       displayed(_shown_label())));
        return;
    }
    _show(*entry, *loaded.profile);
    if (_store.is_usable()) _panel.set_notice({});
}

std::optional<std::string> ProfilesController::show_named(const std::string& label) {
    _refresh();  // the folder may have changed a moment ago
    std::optional<ProfileEntry> entry = _listed(label);
    for (auto it = _entries.begin(); !entry && it != _entries.end(); ++it) {
        if (it->name == label) entry = *it;
    }
    if (!entry) return "no profile named \"" + label + "\"";
    LoadedProfile loaded = _store.load_file(entry->file, entry->label);
    if (!loaded.profile) {
        return "\"" + label + "\" could not be loaded from " +
               path_to_utf8(entry->file.filename()) + ": " + loaded.error;
    }
    _show(*entry, *loaded.profile);
    if (_store.is_usable()) _panel.set_notice({});
    return std::nullopt;
}

// Into the shown entry's own file, under the name it is listed by; the built-in settings go to
// the file their name maps to.
void ProfilesController::save(const std::string& label) {
    if (!_store.is_usable()) return;
    ProfileData profile = _hooks.current_settings();
    std::filesystem::path file;
    if (const auto entry = _shown_or_listed(label)) {
        profile.name = entry->name;
        file = entry->file;
    } else {
        profile.name = label;
        file = _store.file_for_name(label);
    }
    if (!_may_write(file, profile.name, false) || _hooks.closing()) return;
    _write(std::move(profile), file);
}

void ProfilesController::save_as() {
    if (!_store.is_usable()) return;
    QInputDialog dialog(&_window);
    const QString title = QStringLiteral("Save profile as");
    dialog.setWindowTitle(title);
    dialog.setLabelText(QStringLiteral("Profile name:"));
    // Wide enough that the window manager need not cut its title: through its entry, as the
    // dialog's layout sets its minimum size from its contents.
    dialog.setInputMode(QInputDialog::TextInput);
    if (auto* entry = dialog.findChild<QLineEdit*>()) {
        entry->setMinimumWidth(QFontMetrics(dialog.font()).horizontalAdvance(title) * 3 / 2 +
                               TITLE_BAR_EXTRA);
    }
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // The program may have been asked to end while the dialog was open.
    if (!accepted || _hooks.closing()) return;
    const std::string name(trim_blanks(dialog.textValue().toStdString()));
    if (name.empty()) return;
    const auto file = _store.file_for_name(name);
    if (!_may_write(file, name, true) || _hooks.closing()) return;
    ProfileData profile = _hooks.current_settings();
    profile.name = name;
    _write(std::move(profile), file);
}

// Several names share a file ("Keep!" and "Keep", on Windows "keep" too), and a file may hold
// something a hand broke: a save asks before it replaces either.
bool ProfilesController::_may_write(const std::filesystem::path& file,
                                    const std::string& profile_name, bool ask_for_shown) {
    std::error_code error;
    if (!std::filesystem::exists(file, error)) return true;
    if (const auto problem = _store.problem_in(file)) {
        return _ask("Replace file",
                    QString("The file \"%1\" holds no profile this program can read:\n%2\n\n"
                            "Replace it with the settings shown?")
                        .arg(file_name(file), to_qstring(*problem)));
    }
    if (!ask_for_shown && _shown && same_file(_shown->file, file)) return true;
    const std::string replaced = _store.profile_in_file_of(profile_name).value_or(profile_name);
    const QString question =
        replaced == profile_name
            ? QString("A profile named \"%1\" exists. Replace it?").arg(displayed(profile_name))
            : QString("Saving as \"%1\" replaces the profile \"%2\". Replace it?")
                  .arg(displayed(profile_name), displayed(replaced));
    return _ask("Replace profile", question);
}

bool ProfilesController::_ask(const QString& title, const QString& question) {
    return QMessageBox::question(&_window, title, question, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

void ProfilesController::_write(ProfileData profile, const std::filesystem::path& file) {
    const auto error = _store.save_to_file(profile, file);
    _refresh();
    if (error) {
        _warn("Profile not saved",
              QString("Profile not saved: %1.\n\n\"%2\" was to be written to %3.")
                  .arg(to_qstring(*error), displayed(profile.name), folder_text(file)));
        return;
    }
    if (auto entry = _entry_in(file)) {
        _shown = std::move(entry);
        _show_current();
    }
    _panel.set_notice({});
}

void ProfilesController::remove(const std::string& label) {
    if (!_store.is_usable() || _entries.size() < 2) return;  // the last profile stays
    const auto entry = _shown_or_listed(label);
    if (!entry) return;
    const auto error = _store.delete_file(entry->file, entry->label);
    _refresh();
    if (error) {
        _warn(
            "Profile not deleted",
            QString("\"%1\" could not be deleted:\n%2").arg(displayed(label), to_qstring(*error)));
        return;
    }
    _shown.reset();
    _show_first_that_loads();
}

// A desktop without a file manager (a bare window manager, no xdg-open) opens nothing: the path
// is then shown to copy.
void ProfilesController::open_folder() const {
    if (!_store.is_usable()) return;
    const QString folder = folder_text(_store.profiles_dir());
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(folder))) return;
    QMessageBox box(QMessageBox::Information, QStringLiteral("Profiles folder"),
                    QStringLiteral("No program to open folders was found. The profiles are in:"
                                   "\n\n%1")
                        .arg(folder),
                    QMessageBox::Close, &_window);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QPushButton* copy = box.addButton(QStringLiteral("Copy path"), QMessageBox::ActionRole);
    box.exec();
    if (box.clickedButton() == copy) QGuiApplication::clipboard()->setText(folder);
}

void ProfilesController::_warn(const QString& title, const QString& text) {
    QMessageBox::warning(&_window, title, text);
}

}  // namespace dravolin::gui
