#pragma once

#include <string>
#include <vector>

#include <QMainWindow>

#include "core/input/hotkey_slot.hpp"
#include "gui/session.hpp"
#include "profiles/profile_data.hpp"

class QCloseEvent;

namespace dravolin::gui {

class LeftPanel;
class ProfilesController;
class RightPanel;
class TrayIcon;

// The main window: builds the two columns and wires them to the session, the panels' edits and
// clicks into it, its profile and status out to the panels. It holds no state of the program's:
// the session does.
class SpammerApp : public QMainWindow {
    Q_OBJECT

  public:
    // The session the window shows and sends its edits and requests to.
    explicit SpammerApp(Session& session);
    ~SpammerApp() override;
    SpammerApp(const SpammerApp&) = delete;
    SpammerApp& operator=(const SpammerApp&) = delete;

    LeftPanel* left_panel = nullptr;
    RightPanel* right_panel = nullptr;

    // Restores, raises and activates the window.
    void show_window();
    // Closes the window without a question, as the program is told to end from outside (a
    // signal, log-off, the command line): unsaved changes are dropped with a console line.
    // Also while a question of the window is open.
    void end_without_asking();
    // The notification area's icon.
    TrayIcon* tray_icon() const { return _tray; }

  signals:
    // The close sequence has run: the engine is stopped and the listeners are stopped.
    void closed();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    // Construction steps.
    void _set_dark_appearance();
    void _create_widgets();
    void _connect_session();

    // The session's profile into the panels.
    void _show_profile(const ProfileData& profile);
    // The session's status on the controls: the look, the status line and the toggle key.
    void _show_status(const RunStatus& status);
    // The window title and the drop-down's entry say whether the profile shown has changes.
    void _show_modified(bool modified);
    // Stops the engine and the listeners; the first time, says the window has closed.
    void _close_sequence();

    // Hotkeys: the press that clicks a slot's button is not captured.
    void _on_capture_start(HotkeySlot slot);
    void _on_key_captured(HotkeySlot slot, const std::string& key_name);

    Session& _session;
    ProfilesController* _profiles = nullptr;  // a child of the window
    TrayIcon* _tray = nullptr;                // a child of the window
    bool _ending = false;                     // closing without a question
};

}  // namespace dravolin::gui
