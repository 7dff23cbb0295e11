/*
 * Turns the X server's raw input into handler calls. start() opens the connection, selects the
 * events and hands a shared State to a new thread, whose run() loop sleeps in poll, drains Xlib's
 * queue and passes each event to dispatch(). From then on only that thread uses the connection;
 * stop() touches just the atomic flag and the wake-up pipe. State closes the connection and pipe
 * when its last owner lets go.
 */
#include "core/platform/x11/xinput_source.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "core/log.hpp"
#include "core/platform/listeners.hpp"
#include "core/platform/x11/own_input_filter.hpp"

namespace dravolin::x11 {

namespace {

const std::string LOG_TAG = "[XInput] ";

std::string display_name() {
    // Used for log text only: XOpenDisplay(nullptr) reads DISPLAY itself. An empty value is
    // reported as unset.
    const char* name = std::getenv("DISPLAY");
    return name && *name ? name : "(DISPLAY is not set)";
}

// The XTest slave devices: xdotool and this program's injector both send through them.
std::vector<int> xtest_devices(Display* display) {
    std::vector<int> ids;
    int count = 0;
    XIDeviceInfo* devices = XIQueryDevice(display, XIAllDevices, &count);
    for (int i = 0; i < count; ++i) {
        bool slave = devices[i].use == XISlaveKeyboard || devices[i].use == XISlavePointer;
        if (slave && std::strstr(devices[i].name, "XTEST") != nullptr) {
            ids.push_back(devices[i].deviceid);
        }
    }
    XIFreeDeviceInfo(devices);
    return ids;
}

// The XInput extension's major opcode, or nothing when the server lacks XInput 2.
std::optional<int> xinput2_opcode(Display* display) {
    int opcode = 0, first_event = 0, first_error = 0;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &first_event, &first_error)) {
        return std::nullopt;
    }
    // Goes in as the version wanted and comes back as the version the server offers, hence the
    // check on major afterwards.
    int major = 2, minor = 2;
    if (XIQueryVersion(display, &major, &minor) != Success || major < 2) return std::nullopt;
    return opcode;
}

void select_raw_events(Display* display, XInputSource::Kind kind) {
    // One bit per event type, all clear at first: XI_RawKeyPress is 13, so it sets bit 5 of byte
    // 1.
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    if (kind == XInputSource::Kind::keys) {
        XISetMask(bits, XI_RawKeyPress);
        XISetMask(bits, XI_RawKeyRelease);
    } else {
        XISetMask(bits, XI_RawButtonPress);
        XISetMask(bits, XI_RawButtonRelease);
    }
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
    XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
    XSync(display, False);
}

}  // namespace

struct XInputSource::State {
    Display* display = nullptr;
    int opcode = 0;
    Kind kind = Kind::keys;
    std::vector<int> xtest_ids;
    Handler handler;
    OwnInputFilter::Reader own_input;
    int wake_read = -1;
    int wake_write = -1;
    std::atomic<bool> stopping{false};

    // Also cleans up when start() gives up halfway: a null display or a descriptor of -1 was never
    // opened.
    ~State() {
        if (display) XCloseDisplay(display);
        if (wake_read >= 0) close(wake_read);
        if (wake_write >= 0) close(wake_write);
    }

    void run();
    void dispatch(XEvent& event);
    bool is_own_input(const XIRawEvent& raw);
};

// The device alone cannot decide, since other programs send through XTest too; the injector's
// record tells its events from theirs. Input from other devices skips that lookup.
bool XInputSource::State::is_own_input(const XIRawEvent& raw) {
    bool from_xtest =
        std::find(xtest_ids.begin(), xtest_ids.end(), raw.sourceid) != xtest_ids.end();
    if (!from_xtest) return false;
    bool press = raw.evtype == XI_RawKeyPress || raw.evtype == XI_RawButtonPress;
    // A release of button 1 is looked up as {time, true, 1, false}.
    return own_input.is_own(
        {raw.time, kind == Kind::buttons, static_cast<unsigned>(raw.detail), press});
}

void XInputSource::State::dispatch(XEvent& event) {
    // Arrives without being selected. Refreshing Xlib's cached keymap lets later lookups on this
    // connection follow a layout change.
    if (event.type == MappingNotify) {
        XRefreshKeyboardMapping(&event.xmapping);
        return;
    }
    XGenericEventCookie& cookie = event.xcookie;
    if (cookie.type != GenericEvent || cookie.extension != opcode) return;
    // Each successful call needs the XFreeEventData below, so handler exceptions are caught before
    // they can skip it; this also keeps the thread listening.
    if (!XGetEventData(display, &cookie)) return;
    const auto& raw = *static_cast<const XIRawEvent*>(cookie.data);
    if (!stopping && !is_own_input(raw)) {
        try {
            handler(display, raw);
        } catch (const std::exception& error) {
            log_line(LOG_TAG + "Error in listener handler: " + error.what());
        } catch (...) {
            log_line(LOG_TAG + "Error in listener handler: unknown error");
        }
    }
    XFreeEventData(display, &cookie);
}

void XInputSource::State::run() {
    const int x_fd = ConnectionNumber(display);
    while (!stopping) {
        // Xlib may already hold events read with an earlier reply: drain them before sleeping.
        while (!stopping && XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            dispatch(event);
        }
        // There is no timeout, so a quiet desktop needs the pipe to end the wait. revents starts
        // at 0 so that the check after an interrupted poll reads no stale flags.
        pollfd fds[2] = {{x_fd, POLLIN, 0}, {wake_read, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR) {
            log_line(LOG_TAG + "Listener stopped: poll failed: " + std::strerror(errno));
            return;
        }
        if (fds[0].revents & (POLLERR | POLLHUP)) {
            log_line(LOG_TAG + "Listener stopped: the X connection was lost");
            return;
        }
    }
}

XInputSource::~XInputSource() {
    stop();
}

bool XInputSource::start(Kind kind, Handler handler) {
    // _state stays set even if the thread has ended by itself, so a restart needs stop() first.
    if (_state) return false;
    auto state = std::make_shared<State>();
    state->display = XOpenDisplay(nullptr);
    if (!state->display) {
        log_line(LOG_TAG + "Cannot open X display " + display_name() +
                 ": global keyboard and mouse listeners are unavailable");
        return false;
    }
    auto opcode = xinput2_opcode(state->display);
    if (!opcode) {
        log_line(LOG_TAG + "X display " + display_name() +
                 " has no XInput 2: global keyboard and mouse listeners are unavailable");
        return false;
    }
    int pipe_fds[2];
    // Non-blocking, so the write in stop() cannot hang.
    if (pipe2(pipe_fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        log_line(LOG_TAG + "Cannot create the listener's wake-up pipe: " + std::strerror(errno));
        return false;
    }
    state->wake_read = pipe_fds[0];
    state->wake_write = pipe_fds[1];
    state->opcode = *opcode;
    state->kind = kind;
    state->handler = std::move(handler);
    state->xtest_ids = xtest_devices(state->display);
    select_raw_events(state->display, kind);
    _state = state;
    // The captured copy keeps State alive if stop() detaches the thread instead of joining it.
    // Every field is filled in before this point.
    _thread = std::thread([state] {
        try {
            state->run();
        } catch (...) {
            log_line(LOG_TAG + "Listener stopped: unexpected error");
        }
    });
    return true;
}

void XInputSource::stop() {
    if (!_state) return;
    _state->stopping = true;
    char byte = 1;
    // The byte is never read back, so a stop that lands just before poll still wakes it.
    [[maybe_unused]] auto written = write(_state->wake_write, &byte, 1);
    join_or_detach(_thread);
    _state.reset();
}

bool XInputSource::available() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    bool has_xinput2 = xinput2_opcode(display).has_value();
    XCloseDisplay(display);
    return has_xinput2;
}

}  // namespace dravolin::x11
