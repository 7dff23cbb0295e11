#pragma once

#include <array>
#include <atomic>

#include "core/engine/precise_sleep.hpp"

namespace dravolin {

// When this program's own input was last on its way, by kind. The engine looks at the window in
// front before each press, but a window may come to the front between that look and the press,
// and an event sent a moment ago may still be on its way: this program's own windows ask here
// whether a key or button event they receive may be one of its own. The input handler writes;
// any thread reads.
class InjectionActivity {
  public:
    enum class Kind { keys, buttons };  // buttons: the mouse's, and the wheel

    // Before a down event is sent: from then on the kind is in flight until its up event.
    void going_down(Kind kind);
    // After it: `sent` tells whether it went out (a backend may know no such key).
    void went_down(Kind kind, bool sent);
    // After an up event.
    void went_up(Kind kind);

    // Whether one of the kind is down now, or the last down event of the kind went out less
    // than `settle` ago. Up events are not counted: a release types nothing and clicks nothing.
    bool is_recent(Kind kind, Clock::duration settle, Clock::time_point now = Clock::now()) const;

  private:
    static constexpr Clock::rep NEVER = Clock::time_point::min().time_since_epoch().count();
    struct Track {
        std::atomic<int> down{0};
        std::atomic<Clock::rep> last{NEVER};
    };
    Track& _track(Kind kind) { return _tracks[static_cast<std::size_t>(kind)]; }
    const Track& _track(Kind kind) const { return _tracks[static_cast<std::size_t>(kind)]; }
    static void _fewer_down(Track& track);

    std::array<Track, 2> _tracks;
};

}  // namespace dravolin
