#pragma once

#include <compare>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

namespace dravolin::x11 {

// Tells this program's own XTest input apart for any number of listeners at once. The record of
// injected events hides each injected event from exactly one lookup, but every listener sees the
// event on its own connection: so the first listener to meet an event asks the record and keeps
// the answer here, and the others read it. An event is known by its server time, kind, detail
// and direction, plus how often that same combination already occurred in the same millisecond.
class OwnInputFilter {
  public:
    struct Event {
        unsigned long time;  // server time in ms
        bool is_button;
        unsigned detail;  // keycode or button number
        bool press;
        auto operator<=>(const Event&) const = default;
    };

    // One listener's view of the event stream, which arrives in server order.
    class Reader {
      public:
        // true when this program injected the event (XTest-sourced events only).
        bool is_own(const Event& event);

      private:
        unsigned long _time = 0;
        std::map<Event, unsigned> _seen_this_ms;
    };

  private:
    struct Seen {
        Event event;
        unsigned occurrence;
        auto operator<=>(const Seen&) const = default;
    };

    static OwnInputFilter& instance();
    bool _verdict(const Event& event, unsigned occurrence);

    std::mutex _mutex;
    std::map<Seen, bool> _verdicts;
    std::deque<Seen> _arrival;  // oldest first, for pruning
};

}  // namespace dravolin::x11
