#pragma once

#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "core/keys/key.hpp"
#include "core/platform/listener_key.hpp"

namespace dravolin {

// An area of the screen in the listeners' pixels.
struct ScreenArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool contains(int px, int py) const {
        return px >= x && py >= y && px < x + width && py < y + height;
    }
};

// A press as a listener reports it, and where it clicks. Only the left button clicks the
// controls that start and cancel a capture: a side button pressed while the pointer still rests
// on the control just clicked is the key meant.
struct ListenerPress {
    ListenerKey report;
    Key key;  // the key reported
    std::optional<std::pair<int, int>> clicks_at;

    static ListenerPress of_key(const ListenerKey& key);
    static ListenerPress of_button(int x, int y, MouseButton button);
    static ListenerPress of_wheel(MouseWheel wheel);
};

// Escape, which gives up any capture and so can never be captured.
const Key& escape_key();

// The capture of one key or mouse button by pressing it, anywhere: once started, it takes the
// next press offered, except a left press inside one of its ignored areas, which clicks this
// program's own controls. A key, button or wheel notch pressed while modifiers are held is taken
// with them, as a chord in the order they went down ("ctrl+shift+a"; either side counts as the
// modifier); a modifier pressed and released with nothing else is taken alone, on its release.
// Escape, and a left press inside one of its areas to give up (this program's window, away from
// those controls), end it without a key, whatever modifiers are held: that is how a person says
// "never mind". Whoever offers a press that the capture takes, holds or that gives it up lets it
// do nothing else: it fires no hotkey. The keyboard and the mouse listener may offer presses at
// once, each on its own thread.
class KeyCapture {
  public:
    enum class Outcome {
        idle,      // no capture waits, or it has no use for the release
        ignored,   // a click on an ignored area: the capture still waits
        held,      // a modifier went down: the capture waits for what comes with it
        taken,     // the capture took a key (taken_key()) and has ended
        given_up,  // Escape or a click to give up: the capture has ended without a key
    };

    // A left press inside `ignored` is no capture; one inside `give_up` (and outside `ignored`)
    // gives it up.
    void start(std::vector<ScreenArea> ignored = {}, std::vector<ScreenArea> give_up = {});
    // Ends a waiting capture without a press; false when none waited.
    bool cancel();
    bool is_waiting() const;
    Outcome offer(const ListenerPress& press);
    // A release while the capture waits: a lone modifier's release takes the modifier.
    Outcome offer_release(const ListenerKey& released);
    // What the last `taken` outcome took.
    std::optional<Key> taken_key() const;

  private:
    void _end();  // lock held

    mutable std::mutex _mutex;
    bool _waiting = false;
    std::vector<ScreenArea> _ignored;
    std::vector<ScreenArea> _give_up;
    // The modifiers held since the capture started, in the order they went down, as reported.
    std::vector<SpecialKey> _modifiers;
    bool _lone_modifier = false;  // one modifier went down, and nothing else since
    std::optional<Key> _taken;
};

}  // namespace dravolin
