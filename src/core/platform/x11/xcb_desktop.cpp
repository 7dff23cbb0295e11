#include "core/platform/x11/xcb_desktop.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/text/unicode_text.hpp"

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

// How deep below a window manager's frame the client window is looked for.
constexpr int CLIENT_SEARCH_DEPTH = 2;

}  // namespace

std::unique_ptr<XcbDesktop> XcbDesktop::connect(const char* display_name) {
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
    return std::unique_ptr<XcbDesktop>(new XcbDesktop(connection, screens.data->root));
}

XcbDesktop::XcbDesktop(xcb_connection_t* connection, xcb_window_t root)
    : _connection(connection),
      _root(root),
      _atoms{
          intern(connection, "_NET_SUPPORTED"),   intern(connection, "_NET_ACTIVE_WINDOW"),
          intern(connection, "_NET_CLIENT_LIST"), intern(connection, "_NET_WM_NAME"),
          intern(connection, "UTF8_STRING"),      intern(connection, "_NET_WM_PID"),
          intern(connection, "_NET_WM_STATE"),    intern(connection, "_NET_WM_STATE_HIDDEN"),
          intern(connection, "WM_STATE"),         intern(connection, "_NET_SUPPORTING_WM_CHECK")},
      _host(host_name()) {}

XcbDesktop::~XcbDesktop() {
    xcb_disconnect(_connection);
}

bool XcbDesktop::is_broken() const {
    return xcb_connection_has_error(_connection) != 0;
}

std::optional<XcbDesktop::Property> XcbDesktop::_property(xcb_window_t window, xcb_atom_t name,
                                                          std::uint32_t longest) {
    if (is_broken()) return std::nullopt;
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
std::vector<std::uint32_t> XcbDesktop::_cardinals(xcb_window_t window, xcb_atom_t name) {
    auto property = _property(window, name, 8192);
    std::vector<std::uint32_t> values;
    if (!property || property->format != 32) return values;
    values.resize(property->bytes.size() / 4);
    std::memcpy(values.data(), property->bytes.data(), values.size() * 4);
    return values;
}

bool XcbDesktop::has_active_window_property() {
    auto supported = _cardinals(_root, _atoms.supported);
    return std::find(supported.begin(), supported.end(), _atoms.active_window) != supported.end();
}

std::optional<xcb_window_t> XcbDesktop::window_manager_check() {
    auto named = _cardinals(_root, _atoms.supporting_wm_check);
    if (named.empty() || named.front() == XCB_WINDOW_NONE) return std::nullopt;
    auto itself = _cardinals(named.front(), _atoms.supporting_wm_check);
    if (itself.empty() || itself.front() != named.front()) return std::nullopt;
    return named.front();
}

std::optional<xcb_window_t> XcbDesktop::active_window() {
    auto values = _cardinals(_root, _atoms.active_window);
    if (values.empty() || values.front() == XCB_WINDOW_NONE) return std::nullopt;
    return values.front();
}

std::vector<xcb_window_t> XcbDesktop::_children(xcb_window_t window) {
    Freed<xcb_generic_error_t> error;
    Freed<xcb_query_tree_reply_t> tree{
        xcb_query_tree_reply(_connection, xcb_query_tree(_connection, window), &error.pointer)};
    if (!tree) return {};
    const xcb_window_t* children = xcb_query_tree_children(tree.pointer);
    return {children, children + xcb_query_tree_children_length(tree.pointer)};
}

std::optional<xcb_window_t> XcbDesktop::_parent(xcb_window_t window) {
    Freed<xcb_generic_error_t> error;
    Freed<xcb_query_tree_reply_t> tree{
        xcb_query_tree_reply(_connection, xcb_query_tree(_connection, window), &error.pointer)};
    if (!tree) return std::nullopt;
    return tree->parent;
}

// The ancestor of the window that is a child of the root.
std::optional<xcb_window_t> XcbDesktop::_top_level(xcb_window_t window) {
    for (int depth = 0; depth < 64 && window != _root; ++depth) {
        auto parent = _parent(window);
        if (!parent || *parent == XCB_WINDOW_NONE) return std::nullopt;
        if (*parent == _root) return window;
        window = *parent;
    }
    return std::nullopt;
}

std::optional<xcb_window_t> XcbDesktop::focus_window() {
    if (is_broken()) return std::nullopt;
    Freed<xcb_generic_error_t> error;
    Freed<xcb_get_input_focus_reply_t> focus{
        xcb_get_input_focus_reply(_connection, xcb_get_input_focus(_connection), &error.pointer)};
    if (!focus || focus->focus == XCB_NONE) return std::nullopt;
    if (focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT) return pointer_window();
    if (focus->focus == _root) return std::nullopt;
    return _top_level(focus->focus);
}

std::optional<xcb_window_t> XcbDesktop::_child_under_pointer(xcb_window_t window) {
    if (is_broken()) return std::nullopt;
    Freed<xcb_generic_error_t> error;
    Freed<xcb_query_pointer_reply_t> pointer{xcb_query_pointer_reply(
        _connection, xcb_query_pointer(_connection, window), &error.pointer)};
    if (!pointer || !pointer->same_screen || pointer->child == XCB_WINDOW_NONE) {
        return std::nullopt;
    }
    return pointer->child;
}

std::optional<xcb_window_t> XcbDesktop::pointer_window() {
    return _child_under_pointer(_root);
}

// Down through the window manager's frame to the window under the pointer, then up to the
// first that names its process: a few round trips, where searching a frame's many decoration
// windows for the client would take dozens.
std::optional<bool> XcbDesktop::pointer_window_is_own() {
    std::vector<xcb_window_t> path;
    for (auto window = pointer_window(); window && path.size() < 8;
         window = _child_under_pointer(*window)) {
        path.push_back(*window);
    }
    for (auto window = path.rbegin(); window != path.rend(); ++window) {
        if (auto own = _names_this_process(*window)) return own;
    }
    return std::nullopt;
}

// A window manager puts each client into a frame of its own; the client is the window below it
// that carries WM_STATE. Without a window manager the top-level window is the client.
xcb_window_t XcbDesktop::client_of(xcb_window_t window) {
    std::vector<xcb_window_t> level{window};
    for (int depth = 0; depth <= CLIENT_SEARCH_DEPTH && !level.empty(); ++depth) {
        std::vector<xcb_window_t> below;
        for (xcb_window_t candidate : level) {
            if (_property(candidate, _atoms.icccm_wm_state, 2)) return candidate;
            if (depth < CLIENT_SEARCH_DEPTH) {
                auto children = _children(candidate);
                below.insert(below.end(), children.begin(), children.end());
            }
        }
        level = std::move(below);
    }
    return window;
}

std::string XcbDesktop::title(xcb_window_t window) {
    if (auto name = _property(window, _atoms.wm_name, 8192); name && name->format == 8) {
        return std::string(name->bytes.begin(), name->bytes.end());
    }
    auto name = _property(window, XCB_ATOM_WM_NAME, 8192);
    if (!name || name->format != 8) return {};
    if (name->type == XCB_ATOM_STRING) return latin1_to_utf8(name->bytes);
    return std::string(name->bytes.begin(), name->bytes.end());
}

// _NET_WM_PID names a process on the machine in WM_CLIENT_MACHINE: a client of another host
// with the same number is not this process.
std::optional<bool> XcbDesktop::is_own(xcb_window_t window) {
    if (auto own = _names_this_process(window)) return own;
    xcb_window_t client = client_of(window);
    if (client == window) return std::nullopt;
    return _names_this_process(client);
}

std::optional<bool> XcbDesktop::_names_this_process(xcb_window_t window) {
    auto pid = _cardinals(window, _atoms.wm_pid);
    if (pid.empty()) return std::nullopt;
    if (auto machine = _property(window, XCB_ATOM_WM_CLIENT_MACHINE);
        machine && machine->format == 8 && !_host.empty()) {
        std::string host(machine->bytes.begin(), machine->bytes.end());
        while (!host.empty() && host.back() == '\0') host.pop_back();
        if (host != _host) return false;
    }
    return static_cast<pid_t>(pid.front()) == getpid();
}

ForegroundReading XcbDesktop::reading(std::optional<xcb_window_t> window) {
    if (!window) return {};
    xcb_window_t client = client_of(*window);
    return {title(client), is_own(client), false};
}

// Mapped and not minimised: a withdrawn or iconified client is no visible window.
bool XcbDesktop::_is_shown(xcb_window_t window) {
    Freed<xcb_generic_error_t> error;
    Freed<xcb_get_window_attributes_reply_t> attributes{xcb_get_window_attributes_reply(
        _connection, xcb_get_window_attributes(_connection, window), &error.pointer)};
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) return false;
    auto states = _cardinals(window, _atoms.wm_state);
    return std::find(states.begin(), states.end(), _atoms.wm_state_hidden) == states.end();
}

std::vector<WindowEntry> XcbDesktop::visible_windows() {
    std::vector<WindowEntry> windows;
    for (std::uint32_t window : _cardinals(_root, _atoms.client_list)) {
        if (_is_shown(window)) windows.emplace_back(window, title(window));
    }
    return windows;
}

void XcbDesktop::watch_properties(xcb_window_t window, bool watch) {
    const std::uint32_t mask = watch ? XCB_EVENT_MASK_PROPERTY_CHANGE : 0;
    xcb_change_window_attributes(_connection, window, XCB_CW_EVENT_MASK, &mask);
}

void XcbDesktop::watch_structure(xcb_window_t window) {
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(_connection, window, XCB_CW_EVENT_MASK, &mask);
}

}  // namespace dravolin
