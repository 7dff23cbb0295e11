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
};

// Escape, which gives up any capture and so can never be captured.
const Key& escape_key();

// The capture of one key or mouse button by pressing it, anywhere: once started, it takes the
// next press offered, except a left press inside one of its ignored areas, which clicks this
// program's own controls. Escape, and a left press inside one of its areas to give up (this
// program's window, away from those controls), end it without a key: that is how a person says
// "never mind". Whoever offers a press that the capture takes or that gives it up lets it do
// nothing else: it fires no hotkey. The keyboard and the mouse listener may offer presses at
// once, each on its own thread.
class KeyCapture {
  public:
    enum class Outcome {
        idle,      // no capture waits
        ignored,   // a click on an ignored area: the capture still waits
        taken,     // the capture took the press and has ended
        given_up,  // Escape or a click to give up: the capture has ended without a key
    };

    // A left press inside `ignored` is no capture; one inside `give_up` (and outside `ignored`)
    // gives it up.
    void start(std::vector<ScreenArea> ignored = {}, std::vector<ScreenArea> give_up = {});
    // Ends a waiting capture without a press; false when none waited.
    bool cancel();
    bool is_waiting() const;
    Outcome offer(const ListenerPress& press);

  private:
    mutable std::mutex _mutex;
    bool _waiting = false;
    std::vector<ScreenArea> _ignored;
    std::vector<ScreenArea> _give_up;
};

}  // namespace dravolin
