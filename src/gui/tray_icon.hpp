#pragma once

#include <array>

#include <QIcon>
#include <QObject>
#include <QString>

#include "core/spammer.hpp"

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace dravolin::gui {

class SpammerApp;

// The program in the notification area, for a player whose game fills the screen: the icon
// carries a mark for the state and its tool tip the status line; its menu starts and stops,
// shows the window and quits the way the close box does; a left click shows the window.
// Closing the window still ends the program: the icon is a view, not a place to hide in.
// Where the desktop has no tray, nothing shows; on X11 the icon goes into a tray that appears
// later (a panel started after the program), as Qt watches for one.
class TrayIcon : public QObject {
    Q_OBJECT

  public:
    explicit TrayIcon(SpammerApp& window);
    ~TrayIcon() override;
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    QSystemTrayIcon& icon() const { return *_icon; }
    QMenu& menu() const { return *_menu; }
    QAction& start_stop_action() const { return *_start_stop; }

    // "DRAVOLIN SPAMMER: Running": the status line without its "Status: ".
    static QString tool_tip_for(const QString& status_line);
    // The program's key cap with a dot in the state's colour in its corner.
    static QIcon state_icon(SpammerState state);

  private:
    void _update();

    SpammerApp& _window;
    QSystemTrayIcon* _icon;
    QMenu* _menu;
    QAction* _start_stop;
    std::array<QIcon, 3> _icons;  // by state
};

}  // namespace dravolin::gui
