#pragma once

#include <functional>
#include <map>
#include <set>

#include <QObject>

class QMenu;
class QWidget;

namespace dravolin::gui {

// Tells whether a menu or list of this program is open: a popup window (a QMenu, a drop-down's
// list, a completer) shown anywhere in the application, or a watched menu between its
// aboutToShow and aboutToHide, which is how a menu shown natively (the Windows notification
// area's, in a modal loop of its own) makes itself known. While one is open, what the engine
// would type and click goes to it: the engine must wait as it does for the program's own window.
// Told at once on the GUI thread, before the popup is mapped and takes the keyboard.
class OwnPopupWatch : public QObject {
    Q_OBJECT

  public:
    using Listener = std::function<void(bool open)>;

    // Watches the whole application; `on_change` hears every change of the answer.
    OwnPopupWatch(Listener on_change, QObject* parent);
    ~OwnPopupWatch() override;
    OwnPopupWatch(const OwnPopupWatch&) = delete;
    OwnPopupWatch& operator=(const OwnPopupWatch&) = delete;

    // Also hears the menu's own show and hide signals.
    void watch_menu(QMenu& menu);
    bool is_open() const { return _open; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void _shown(const QWidget* popup);
    void _gone(const QWidget* popup);
    void _update();

    Listener _on_change;
    // Each with the connection that forgets it should it be deleted while shown.
    std::map<const QWidget*, QMetaObject::Connection> _shown_popups;
    std::set<const QMenu*> _open_menus;
    bool _open = false;
};

}  // namespace dravolin::gui
