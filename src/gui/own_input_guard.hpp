#pragma once

#include <chrono>
#include <set>
#include <utility>

#include <QObject>

#include "core/engine/injection_activity.hpp"

class QEvent;

namespace dravolin {
class Spammer;
}

namespace dravolin::gui {

// Keeps the engine's own input out of this program's windows. The engine looks at the window in
// front before each press, but the window may come to the front between that look and the press
// (on X11 the program's own XTest events then arrive here like any other), and a key sent a
// moment before may still be on its way. While a run is on, a key press that arrives with one of
// the engine's keys down, or less than KEY_SETTLE after its last key went down, is taken for the
// engine's and dropped, with its release; so is a button press while the engine holds a button.
// While this window is in front the engine sends nothing, so a person's typing there is lost at
// most in the first moment after the window came up during a run; keys and buttons are told
// apart, so a click on Stop while the engine types stops it. Once stopped, nothing is dropped.
// Installed on the application, it sees every window's events: the dialogs' and menus' too.
class OwnInputGuard : public QObject {
    Q_OBJECT

  public:
    // Longer than a key's way from the engine to this window on a busy machine; shorter than a
    // person takes from bringing the window up to typing in it. A button needs none: its press
    // lands where the pointer is when the engine sends it, and the engine sends none with the
    // pointer on this window, so only a press sent in the moment the pointer arrived lands here,
    // during the engine's hold.
    static constexpr std::chrono::milliseconds KEY_SETTLE{200};

    OwnInputGuard(const Spammer& spammer, QObject* parent);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // true when the event is to be dropped.
    bool _drops_key(QEvent* event);
    bool _drops_button(QEvent* event);
    bool _may_be_engines(InjectionActivity::Kind kind) const;

    const Spammer& _spammer;
    // The presses dropped, whose releases are dropped too: a key by its code or scan code, a
    // button by its flag. The releases of presses let through always pass, so that no widget
    // is left pressed or holding the mouse.
    std::set<std::pair<int, unsigned>> _dropped_keys;
    int _dropped_buttons = 0;
};

}  // namespace dravolin::gui
