#pragma once

namespace dravolin::x11 {

// What this process injected through XTest, so that its own XInput2 listeners can drop their
// own input: X11 has no per-event marker like Windows' dwExtraInfo, and an XTest event from this
// program looks the same as one from xdotool.

// Call before the event is sent, so that a listener can never see it first.
void record_injected(bool is_button, unsigned detail, bool press);

// true when an event like this was injected by this process within the last second; the entry
// is consumed, so each injected event hides exactly one received event.
bool consume_injected(bool is_button, unsigned detail, bool press);

}  // namespace dravolin::x11
