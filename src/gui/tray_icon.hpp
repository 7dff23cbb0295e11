#pragma once

#include <array>

#include <QIcon>
#include <QObject>
#include <QString>

#include "core/engine/spammer.hpp"
#include "gui/run_status.hpp"

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace dravolin::gui {

class Session;

// The program in the notification area, for a player whose game fills the screen: the icon
// carries a mark for the state and its tool tip the status line with the run's figures; its menu
// starts and stops, shows the window and quits the way the close box does; a left click shows the
// window. It knows no window: it asks for one with `show_window_requested`, which the window
// connects. Closing the window still ends the program: the icon is a view, not a place to hide in.
// Where the desktop has no tray, nothing shows; on X11 the icon goes into a tray that appears
// later (a panel started after the program), as Qt watches for one.
class TrayIcon : public QObject {
    Q_OBJECT

  public:
    TrayIcon(Session& session, QObject* parent);
    ~TrayIcon() override;
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    QSystemTrayIcon& icon() const { return *_icon; }
    QMenu& menu() const { return *_menu; }
    QAction& start_stop_action() const { return *_start_stop; }

    // The program's key cap with a dot in the state's colour in its corner.
    static QIcon state_icon(SpammerState state);

  signals:
    // A left click on the icon: the user wants the window.
    void show_window_requested();

  private:
    void _update(const RunStatus& status);
    void _show_tool_tip();

    Session& _session;
    QSystemTrayIcon* _icon;
    QMenu* _menu;
    QAction* _start_stop;
    std::array<QIcon, 3> _icons;  // by state
};

}  // namespace dravolin::gui
