#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/platform/injection.hpp"

namespace dravolin {

// What this program's injection holds down, kept where the next run finds it. A run that ends
// in the middle of a press (killed, crashed) never sends the release, and the system keeps the
// key down for every application until someone presses it again; the next start releases it.
// Only the run that holds the single-instance lock keeps one.
class HeldInputRecord {
  public:
    virtual ~HeldInputRecord() = default;

    // note_down before a key's or button's down event is sent, note_up after its up event (or
    // when the down event was not sent). `name` is what the injection backend was given. Called
    // for every press: cheap, and never throws.
    virtual void note_down(const std::string& name, bool is_button) = 0;
    virtual void note_up(const std::string& name, bool is_button) = 0;

    // Releases what a run before this one left held, through `injector` where the platform
    // releases by name, and returns what it released as key names ("shift", "mouse_left").
    virtual std::vector<std::string> release_left_held(InjectionBackend& injector) = 0;
};

// The platform's record for the run that holds the single-instance lock in `folder`. On Windows
// a small file there names what is held, since nothing in the system tells injected keys from
// the user's; on X11 the XTest devices' own state names what XTest holds, so nothing is noted.
// nullptr, with one log line, when the record cannot be kept.
std::unique_ptr<HeldInputRecord> open_held_input_record(const std::string& folder);

}  // namespace dravolin
