#include "gui/profiles_controller.hpp"

#include <fstream>
#include <iterator>
#include <map>
#include <system_error>
#include <utility>

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include "core/log.hpp"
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

// What the file holds now; nothing when it is gone. A pipe or a device is never read: a read
// would wait for a writer.
std::optional<std::string> file_bytes(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::exists(file, error)) return std::nullopt;
    if (!std::filesystem::is_regular_file(file, error) ||
        std::filesystem::file_size(file, error) > ProfileStore::MAX_FILE_SIZE) {
        return std::string("\0not a profile file", 19);
    }
    std::ifstream stream(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), {});
}

#ifndef Q_OS_WIN
// The freedesktop.org trash in the user's data folder; empty where there is none.
QString home_trash() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return data.isEmpty() ? QString() : data + QStringLiteral("/Trash");
}
#endif

// Windows has a recycle bin on every drive; elsewhere the trash is a folder that must be there
// or can be made. Qt names files by text: a file name that is not UTF-8 cannot be handed to it.
bool can_trash(const std::filesystem::path& file) {
#ifdef Q_OS_WIN
    (void)file;
    return true;
#else
    if (QFile::encodeName(folder_text(file)).toStdString() != file.native()) return false;
    const QString trash = home_trash();
    if (trash.isEmpty()) return false;
    // The first folder on the way that exists decides whether the rest can be made.
    QFileInfo folder(trash);
    while (!folder.exists() && !folder.isRoot()) folder.setFile(folder.absolutePath());
    return folder.isDir() && folder.isWritable();
#endif
}

// Qt moves the file into its current folder when the home trash is missing: it is made first,
// as the trash's own rules allow.
bool move_to_trash(const std::filesystem::path& file) {
#ifndef Q_OS_WIN
    if (!QDir().mkpath(home_trash())) return false;
#endif
    return QFile::moveToTrash(folder_text(file));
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
    _follow_shown_file();
}

// Acts on each new content of the shown file once: a refresh for another file changes nothing.
void ProfilesController::_follow_shown_file() {
    if (!_shown) return;
    std::optional<std::string> now = file_bytes(_shown->file);
    if (now == _seen_bytes) return;
    _seen_bytes = now;
    const QString label = displayed(_shown->label);
    const QString file = file_name(_shown->file);
    if (!now) {
        _panel.set_notice(QString("\"%1\" was deleted from the folder (%2). Save writes it again; "
                                  "Delete takes it off the list.")
                              .arg(label, file)
                              .toStdString());
        return;
    }
    if (*now == _loaded_bytes) {
        _panel.set_notice({});
        return;
    }
    if (_hooks.modified()) {
        _panel.set_notice(QString("%1 was changed on disk; the window keeps your unsaved changes "
                                  "to \"%2\", and Save asks before replacing the file.")
                              .arg(file, label)
                              .toStdString());
        return;
    }
    const ProfileEntry entry = *_shown;
    LoadedProfile loaded = _store.load_file(entry.file, entry.label);
    if (!loaded.profile) {
        _panel.set_notice(QString("%1 was changed on disk and does not load (%2). The window "
                                  "still shows what it held before.")
                              .arg(file, to_qstring(loaded.error))
                              .toStdString());
        return;
    }
    _show(entry, *loaded.profile);
    _panel.set_notice(QString("%1 was changed on disk; loaded it again.").arg(file).toStdString());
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

// The file's bytes are read after the load: a change in between is taken for the loaded one.
void ProfilesController::_show(const ProfileEntry& entry, const ProfileData& profile) {
    _hooks.apply(profile);
    _shown = entry;
    _seen_bytes = file_bytes(entry.file);
    _loaded_bytes = _seen_bytes.value_or(std::string());
    _panel.show_profile(entry.label);
}

// The built-in settings belong to no file: a Save of them asks before it replaces one.
void ProfilesController::_show_default() {
    _hooks.apply(ProfileData{});
    _shown.reset();
    _seen_bytes.reset();
    _loaded_bytes.clear();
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
void ProfilesController::select(const std::string& picked) {
    const std::string label = picked;  // a save below may replace what `picked` refers to
    if (!_listed(label) ||
        !_settle_changes(QString("Save them before showing \"%1\"?").arg(displayed(label)))) {
        _show_current();
        return;
    }
    // A save may have listed the folder again.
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

// With unsaved changes the answer cannot wait for the user: it says that the window asks, and
// the profile is shown once the question is answered.
std::optional<std::string> ProfilesController::show_named(const std::string& label) {
    if (!_hooks.modified()) return _show_named_now(label);
    QTimer::singleShot(0, this, [this, label] {
        const QString question = QString("Save them before showing \"%1\"?").arg(displayed(label));
        if (!_settle_changes(question)) return;
        if (const auto reason = _show_named_now(label))
            _warn("Profile not shown", to_qstring(*reason));
    });
    return "\"" + _shown_label() +
           "\" has unsaved changes; the window asks whether to save them before it shows \"" +
           label + "\"";
}

std::optional<std::string> ProfilesController::_show_named_now(const std::string& label) {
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
bool ProfilesController::save(const std::string& label) {
    if (!_store.is_usable()) return false;
    ProfileData profile = _hooks.current_settings();
    std::filesystem::path file;
    if (const auto entry = _shown_or_listed(label)) {
        profile.name = entry->name;
        file = entry->file;
    } else {
        profile.name = label;
        file = _store.file_for_name(label);
    }
    if (!_may_write(file, profile.name, false) || _hooks.closing()) return false;
    return _write(std::move(profile), file);
}

void ProfilesController::save_as() {
    if (!_store.is_usable()) return;
    // The new profile takes the changes; the shown one's file keeps what it held unless saved.
    if (!_settle_changes(QString("Save them to \"%1\" too, before saving as a new profile?")
                             .arg(displayed(_shown_label())))) {
        return;
    }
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
    if (!ask_for_shown && _shown && same_file(_shown->file, file)) {
        if (!_changed_on_disk(file)) return true;
        return _ask("Replace changed file",
                    QString("%1 was changed on disk after \"%2\" was loaded from it.\n\n"
                            "Replace it with the settings shown?")
                        .arg(file_name(file), displayed(_shown->label)));
    }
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

bool ProfilesController::_changed_on_disk(const std::filesystem::path& file) const {
    const auto now = file_bytes(file);
    return now && *now != _loaded_bytes;
}

// What was written is what the shown profile is loaded from now: the refresh that the write
// sets off finds it unchanged. The bytes written are kept apart from those last seen: during a
// Save as, the refresh below still follows the file shown before and sees that file's bytes.
bool ProfilesController::_write(ProfileData profile, const std::filesystem::path& file) {
    const auto error = _store.save_to_file(profile, file);
    const std::optional<std::string> written =
        error ? std::nullopt : std::optional(file_bytes(file).value_or(std::string()));
    if (written && _shown && same_file(_shown->file, file)) {
        _seen_bytes = written;
        _loaded_bytes = *written;
    }
    _refresh();
    if (error) {
        _warn("Profile not saved",
              QString("Profile not saved: %1.\n\n\"%2\" was to be written to %3.")
                  .arg(to_qstring(*error), displayed(profile.name), folder_text(file)));
        return false;
    }
    if (auto entry = _entry_in(file)) {
        _shown = std::move(entry);
        _seen_bytes = written;
        _loaded_bytes = *written;
        _show_current();
    }
    _hooks.saved(profile);
    _panel.set_notice({});
    return true;
}

// A file deleted by hand leaves only its entry to remove: nothing is asked, the first profile
// that loads is shown.
void ProfilesController::remove(const std::string& label) {
    if (!_store.is_usable()) return;
    const auto entry = _shown_or_listed(label);
    if (!entry) return;
    std::error_code missing;
    if (!std::filesystem::exists(entry->file, missing)) {
        _refresh();
        _shown.reset();
        _show_first_that_loads();
        return;
    }
    if (_entries.size() < 2) return;  // the last profile stays
    const bool to_trash = can_trash(entry->file);
    if (!_confirm_delete(*entry, to_trash) || _hooks.closing()) return;
    const auto error = _remove_file(*entry, to_trash);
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

bool ProfilesController::_confirm_delete(const ProfileEntry& entry, bool to_trash) {
    const QString where = to_trash ? QString("%1 goes to the trash, from where it can be restored.")
                                   : QString("%1 is deleted for good: this desktop has no trash.");
    QMessageBox box(QMessageBox::Question, "Delete profile",
                    QString("Delete profile \"%1\"?\n\n").arg(displayed(entry.label)) +
                        where.arg(file_name(entry.file)),
                    QMessageBox::Yes | QMessageBox::No, &_window);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

// A trash that refuses the file (another file system, no room) leaves the choice to the user.
std::optional<std::string> ProfilesController::_remove_file(const ProfileEntry& entry,
                                                            bool to_trash) {
    if (to_trash) {
        if (move_to_trash(entry.file)) {
            log_line("[ConfigManager] Deleted profile: " + display_profile_name(entry.label) +
                     " (moved to the trash)");
            return std::nullopt;
        }
        if (!_ask("Delete profile",
                  QString("%1 could not be moved to the trash.\n\nDelete it for good?")
                      .arg(file_name(entry.file))) ||
            _hooks.closing()) {
            return "it stays: it could not be moved to the trash";
        }
    }
    return _store.delete_file(entry.file, entry.label);
}

// ---- unsaved changes ---------------------------------------------------------------------------

bool ProfilesController::_settle_changes(const QString& question) {
    if (!_hooks.modified()) return true;
    QMessageBox box(
        QMessageBox::Question, "Unsaved changes",
        QString("\"%1\" has unsaved changes.\n\n").arg(displayed(_shown_label())) + question,
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, &_window);
    box.setDefaultButton(QMessageBox::Save);
    // The same words on every desktop, each with its letter for the keyboard.
    box.button(QMessageBox::Save)->setText(QStringLiteral("&Save"));
    box.button(QMessageBox::Discard)->setText(QStringLiteral("&Discard"));
    const int answer = box.exec();
    if (_hooks.closing()) return false;
    if (answer == QMessageBox::Save) return save(_shown_label());
    return answer == QMessageBox::Discard;
}

bool ProfilesController::may_close() {
    return _settle_changes(QStringLiteral("Save them before closing?"));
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
