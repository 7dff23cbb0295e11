#include "gui/own_input_guard.hpp"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include "core/engine/spammer.hpp"

namespace dravolin::gui {

OwnInputGuard::OwnInputGuard(const Spammer& spammer, QObject* parent)
    : QObject(parent), _spammer(spammer) {}

bool OwnInputGuard::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            if (_drops_key(event)) return true;
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
        case QEvent::Wheel:
            if (_drops_button(event)) return true;
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

bool OwnInputGuard::_drops_key(QEvent* event) {
    auto* key_event = static_cast<QKeyEvent*>(event);
    // By the scan code where the window system gives one: a modifier pressed meanwhile changes
    // the key a release names ("1", then "!").
    const unsigned scan_code = key_event->nativeScanCode();
    const std::pair<int, unsigned> key{scan_code == 0 ? key_event->key() : 0, scan_code};
    switch (event->type()) {
        case QEvent::ShortcutOverride:
            // Taken as the focus widget's own, so that no shortcut acts on it; its press follows
            // and is dropped.
            if (!_may_be_engines(InjectionActivity::Kind::keys)) return false;
            event->accept();
            return true;
        case QEvent::KeyPress:
            // A press let through answers for its own release, whatever came before it.
            if (!_may_be_engines(InjectionActivity::Kind::keys)) {
                _dropped_keys.erase(key);
                return false;
            }
            _dropped_keys.insert(key);
            return true;
        default:
            return _dropped_keys.erase(key) > 0;
    }
}

bool OwnInputGuard::_drops_button(QEvent* event) {
    if (event->type() == QEvent::Wheel) return _may_be_engines(InjectionActivity::Kind::buttons);
    auto* mouse_event = static_cast<QMouseEvent*>(event);
    const int button = static_cast<int>(mouse_event->button());
    if (event->type() == QEvent::MouseButtonRelease) {
        const bool dropped = (_dropped_buttons & button) != 0;
        _dropped_buttons &= ~button;
        return dropped;
    }
    if (!_may_be_engines(InjectionActivity::Kind::buttons)) {
        _dropped_buttons &= ~button;
        return false;
    }
    _dropped_buttons |= button;
    return true;
}

bool OwnInputGuard::_may_be_engines(InjectionActivity::Kind kind) const {
    const auto settle = kind == InjectionActivity::Kind::keys
                            ? std::chrono::duration_cast<Clock::duration>(KEY_SETTLE)
                            : Clock::duration::zero();
    return _spammer.input_handler.activity().is_recent(kind, settle) &&
           _spammer.state() != SpammerState::STOPPED;
}

}  // namespace dravolin::gui
