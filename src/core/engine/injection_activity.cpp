#include "core/engine/injection_activity.hpp"

namespace dravolin {

// Never below none: an up event may come for a key this handler did not put down (the release
// of what an ended run held).
void InjectionActivity::_fewer_down(Track& track) {
    int down = track.down.load();
    while (down > 0 && !track.down.compare_exchange_weak(down, down - 1)) {
    }
}

void InjectionActivity::going_down(Kind kind) {
    ++_track(kind).down;
}

// Stamped once the event went out; the count, raised before it, keeps it recent until then.
void InjectionActivity::went_down(Kind kind, bool sent) {
    Track& track = _track(kind);
    if (sent) {
        track.last = Clock::now().time_since_epoch().count();
        return;
    }
    _fewer_down(track);
}

void InjectionActivity::went_up(Kind kind) {
    _fewer_down(_track(kind));
}

bool InjectionActivity::is_recent(Kind kind, Clock::duration settle, Clock::time_point now) const {
    const Track& track = _track(kind);
    if (track.down > 0) return true;
    const Clock::rep last = track.last.load();
    return last != NEVER && now - Clock::time_point(Clock::duration(last)) < settle;
}

}  // namespace dravolin
