/*
 * Merges two sources into one open flag: Show and Hide events of popup windows, caught by a filter
 * on the application, and the signals of menus given to watch_menu. Each source keeps its own
 * container, and changes to either end in _update, which calls the listener only when the combined
 * answer flips. A menu seen by both sources counts as open until both have let it go.
 */
#include "gui/own_popup_watch.hpp"

#include <utility>

#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QWidget>

namespace dravolin::gui {

namespace {

bool is_popup_window(const QObject* object) {
    const auto* widget = qobject_cast<const QWidget*>(object);
    return widget != nullptr && widget->isWindow() && widget->windowType() == Qt::Popup;
}

}  // namespace

OwnPopupWatch::OwnPopupWatch(Listener on_change, QObject* parent)
    : QObject(parent), _on_change(std::move(on_change)) {
    qApp->installEventFilter(this);
}

OwnPopupWatch::~OwnPopupWatch() {
    qApp->removeEventFilter(this);
}

void OwnPopupWatch::watch_menu(QMenu& menu) {
    const QMenu* key = &menu;
    connect(&menu, &QMenu::aboutToShow, this, [this, key] {
        _open_menus.insert(key);
        _update();
    });
    connect(&menu, &QMenu::aboutToHide, this, [this, key] {
        _open_menus.erase(key);
        _update();
    });
    // Covers a menu deleted while still listed as open; the pointer serves only as a key and is
    // not dereferenced.
    connect(&menu, &QObject::destroyed, this, [this, key] {
        _open_menus.erase(key);
        _update();
    });
}

// The show event comes before the popup is mapped and grabs the keyboard; the hide event after
// it has let go.
bool OwnPopupWatch::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type == QEvent::Show || type == QEvent::Hide) && is_popup_window(watched)) {
        const auto* popup = static_cast<const QWidget*>(watched);
        if (type == QEvent::Show) {
            _shown(popup);
        } else {
            _gone(popup);
        }
    }
    return QObject::eventFilter(watched, event);
}

void OwnPopupWatch::_shown(const QWidget* popup) {
    // A repeated Show without a Hide keeps the first connection instead of adding a second.
    if (_shown_popups.count(popup) == 0) {
        _shown_popups[popup] =
            connect(popup, &QObject::destroyed, this, [this, popup] { _gone(popup); });
    }
    _update();
}

void OwnPopupWatch::_gone(const QWidget* popup) {
    auto shown = _shown_popups.find(popup);
    if (shown != _shown_popups.end()) {
        // Otherwise each show and hide of a reused popup would leave one more destroyed connection
        // behind.
        disconnect(shown->second);
        _shown_popups.erase(shown);
    }
    _update();
}

void OwnPopupWatch::_update() {
    const bool open = !_shown_popups.empty() || !_open_menus.empty();
    // A submenu opening over its open parent leaves the answer true, so the listener hears
    // nothing.
    if (open == _open) return;
    _open = open;
    if (_on_change) _on_change(open);
}

}  // namespace dravolin::gui
