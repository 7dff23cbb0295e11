#include "gui/startup_checks.hpp"

#include <cstdlib>
#include <string_view>

#include <QByteArray>
#include <QtGlobal>

#include "core/platform/injection.hpp"
#include "core/platform/listeners.hpp"

#ifndef _WIN32
#include <xcb/xcb.h>
#endif

namespace dravolin::gui {

#ifndef _WIN32
namespace {

std::string_view environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace
#endif

bool toolkit_available() {
#ifdef _WIN32
    return true;
#else
    // The same connection Qt's xcb platform makes, to the display that DISPLAY names. It stays
    // open for the life of the process: an X server that resets when its last client leaves
    // (Xvfb's default) would otherwise refuse the next checks and Qt's own connection.
    static xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    return xcb_connection_has_error(connection) == 0;
#endif
}

bool listeners_available() {
#ifdef _WIN32
    return platform_listeners_available();
#else
    return platform_listeners_available() && create_platform_injection() != nullptr;
#endif
}

std::string install_command() {
#ifdef _WIN32
    return "reinstall DRAVOLIN SPAMMER (the program carries its own libraries)";
#else
    return "sudo apt-get install libqt6widgets6 libqt6gui6 libxcb1 libxi6 libxtst6";
#endif
}

std::optional<std::string> wayland_warning() {
#ifdef _WIN32
    return std::nullopt;
#else
    if (environment("WAYLAND_DISPLAY").empty() && environment("XDG_SESSION_TYPE") != "wayland") {
        return std::nullopt;
    }
    return "[WARNING] Wayland session: this program runs as an X11 client; its hotkeys and "
           "injected input reach X11 (XWayland) applications only.";
#endif
}

void use_x11_platform() {
#ifndef _WIN32
    qputenv("QT_QPA_PLATFORM", QByteArray("xcb"));
#endif
}

}  // namespace dravolin::gui
