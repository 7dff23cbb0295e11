#include "core/platform/x11/x11_windowing.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/unicode_text.hpp"

namespace dravolin {

namespace {

// Replies and errors are malloc'ed by XCB.
template <typename T>
struct Freed {
    T* pointer = nullptr;
    ~Freed() { std::free(pointer); }
    T* operator->() const { return pointer; }
    explicit operator bool() const { return pointer != nullptr; }
};

xcb_atom_t intern(xcb_connection_t* connection, const char* name) {
    Freed<xcb_generic_error_t> error;
    Freed<xcb_intern_atom_reply_t> reply{xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        &error.pointer)};
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// WM_NAME of type STRING is Latin-1.
std::string latin1_to_utf8(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    for (std::uint8_t byte : bytes) text += utf8_from_code_point(byte);
    return text;
}

std::string host_name() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

}  // namespace

std::unique_ptr<X11Windowing> X11Windowing::open(const char* display_name) {
    int screen_number = 0;
    xcb_connection_t* connection = xcb_connect(display_name, &screen_number);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screen_number && screens.rem > 0; ++i) xcb_screen_next(&screens);
    if (screens.rem == 0) {
        xcb_disconnect(connection);
        return nullptr;
    }
    Atoms atoms{intern(connection, "_NET_SUPPORTED"),   intern(connection, "_NET_ACTIVE_WINDOW"),
                intern(connection, "_NET_CLIENT_LIST"), intern(connection, "_NET_WM_NAME"),
                intern(connection, "UTF8_STRING"),      intern(connection, "_NET_WM_PID"),
                intern(connection, "_NET_WM_STATE"),    intern(connection, "_NET_WM_STATE_HIDDEN")};
    std::unique_ptr<X11Windowing> windowing(
        new X11Windowing(connection, screens.data->root, atoms));
    // An EWMH window manager lists _NET_ACTIVE_WINDOW among what it supports; without one there
    // is no foreground window to read, and detection stays off.
    auto supported = windowing->_cardinals(windowing->_root, atoms.supported);
    if (std::find(supported.begin(), supported.end(), atoms.active_window) == supported.end()) {
        return nullptr;
    }
    return windowing;
}

X11Windowing::X11Windowing(xcb_connection_t* connection, xcb_window_t root, Atoms atoms)
    : _connection(connection), _root(root), _atoms(atoms), _host(host_name()) {}

X11Windowing::~X11Windowing() {
    xcb_disconnect(_connection);
}

std::optional<X11Windowing::Property> X11Windowing::_property(xcb_window_t window, xcb_atom_t name,
                                                              std::uint32_t longest) {
    if (xcb_connection_has_error(_connection)) return std::nullopt;
    Freed<xcb_generic_error_t> error;
    Freed<xcb_get_property_reply_t> reply{xcb_get_property_reply(
        _connection,
        xcb_get_property(_connection, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, longest),
        &error.pointer)};
    if (!reply || reply->type == XCB_ATOM_NONE) return std::nullopt;
    const auto* value = static_cast<const std::uint8_t*>(xcb_get_property_value(reply.pointer));
    int length = xcb_get_property_value_length(reply.pointer);
    return Property{reply->type, reply->format,
                    std::vector<std::uint8_t>(value, value + std::max(length, 0))};
}

// The values of a 32-bit property (windows, atoms, cardinals).
std::vector<std::uint32_t> X11Windowing::_cardinals(xcb_window_t window, xcb_atom_t name) {
    auto property = _property(window, name, 8192);
    std::vector<std::uint32_t> values;
    if (!property || property->format != 32) return values;
    values.resize(property->bytes.size() / 4);
    std::memcpy(values.data(), property->bytes.data(), values.size() * 4);
    return values;
}

std::optional<xcb_window_t> X11Windowing::_active_window() {
    auto values = _cardinals(_root, _atoms.active_window);
    if (values.empty() || values.front() == XCB_WINDOW_NONE) return std::nullopt;
    return values.front();
}

std::string X11Windowing::_title(xcb_window_t window) {
    if (auto name = _property(window, _atoms.wm_name, 8192); name && name->format == 8) {
        return std::string(name->bytes.begin(), name->bytes.end());
    }
    auto name = _property(window, XCB_ATOM_WM_NAME, 8192);
    if (!name || name->format != 8) return {};
    if (name->type == XCB_ATOM_STRING) return latin1_to_utf8(name->bytes);
    return std::string(name->bytes.begin(), name->bytes.end());
}

// Mapped and not minimised: a withdrawn or iconified client is no visible window.
bool X11Windowing::_is_shown(xcb_window_t window) {
    Freed<xcb_generic_error_t> error;
    Freed<xcb_get_window_attributes_reply_t> attributes{xcb_get_window_attributes_reply(
        _connection, xcb_get_window_attributes(_connection, window), &error.pointer)};
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) return false;
    auto states = _cardinals(window, _atoms.wm_state);
    return std::find(states.begin(), states.end(), _atoms.wm_state_hidden) == states.end();
}

std::string X11Windowing::foreground_window_title() {
    auto window = _active_window();
    return window ? _title(*window) : std::string();
}

std::vector<WindowEntry> X11Windowing::visible_windows() {
    std::vector<WindowEntry> windows;
    for (std::uint32_t window : _cardinals(_root, _atoms.client_list)) {
        if (_is_shown(window)) windows.emplace_back(window, _title(window));
    }
    return windows;
}

// _NET_WM_PID names a process on the machine in WM_CLIENT_MACHINE: a client of another host
// with the same number is not this process.
std::optional<bool> X11Windowing::foreground_is_own() {
    auto window = _active_window();
    if (!window) return std::nullopt;
    auto pid = _cardinals(*window, _atoms.wm_pid);
    if (pid.empty()) return std::nullopt;
    if (auto machine = _property(*window, XCB_ATOM_WM_CLIENT_MACHINE);
        machine && machine->format == 8 && !_host.empty()) {
        std::string host(machine->bytes.begin(), machine->bytes.end());
        while (!host.empty() && host.back() == '\0') host.pop_back();
        if (host != _host) return false;
    }
    return static_cast<pid_t>(pid.front()) == getpid();
}

std::optional<bool> X11Windowing::pointer_window_is_own() {
    return std::nullopt;
}

std::unique_ptr<WindowingBackend> create_platform_windowing() {
    return X11Windowing::open();
}

}  // namespace dravolin
