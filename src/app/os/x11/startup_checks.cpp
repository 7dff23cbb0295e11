#include "app/os/startup_checks.hpp"

#include <cstdlib>
#include <string_view>

#include <QByteArray>
#include <QtGlobal>

#include <xcb/xcb.h>

#include "core/platform/injection.hpp"
#include "core/platform/listeners.hpp"

namespace dravolin::app {

namespace {

std::string_view environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The same connection Qt's xcb platform makes, to the display that DISPLAY names. It stays open
// for the life of the process: an X server that resets when its last client leaves (Xvfb's
// default) would otherwise refuse the next checks and Qt's own connection.
bool display_opens() {
    static xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    return xcb_connection_has_error(connection) == 0;
}

// The extensions that the listeners (XInput2) and the injection (XTest) need and the display
// lacks.
std::vector<std::string> lacking_extensions() {
    std::vector<std::string> lacking;
    if (!platform_listeners_available()) lacking.emplace_back("XInput2");
    if (create_platform_injection() == nullptr) lacking.emplace_back("XTest");
    return lacking;
}

}  // namespace

std::vector<std::string> startup_error() {
    const std::string display(environment("DISPLAY"));
    if (display.empty()) {
        return {"ERROR: No X display: DISPLAY is not set.",
                "  This program is an X11 client: start it in an X11 desktop session (or under",
                "  XWayland), or set DISPLAY to the display to use, for example DISPLAY=:0."};
    }
    if (!display_opens()) {
        return {"ERROR: Cannot open the X display \"" + display + "\".",
                "  No X server answers at that name, or it refused this program: check DISPLAY,",
                "  that the X server runs, and that it admits this user (xauth, xhost)."};
    }
    const std::vector<std::string> lacking = lacking_extensions();
    if (lacking.empty()) return {};
    const std::string names = lacking.size() == 1
                                  ? lacking[0] + " extension"
                                  : lacking[0] + " and " + lacking[1] + " extensions";
    return {"ERROR: The X display \"" + display + "\" lacks the " + names + ".",
            "  The hotkeys are read through XInput2 and keys are pressed through XTest. This is a",
            "  setting of the X server, not a missing package: start the server with it enabled."};
}

std::optional<std::string> wayland_warning() {
    if (environment("WAYLAND_DISPLAY").empty() && environment("XDG_SESSION_TYPE") != "wayland") {
        return std::nullopt;
    }
    return "[WARNING] Wayland session: this program runs as an X11 client; its hotkeys and "
           "injected input reach X11 (XWayland) applications only.";
}

void use_x11_platform() {
    qputenv("QT_QPA_PLATFORM", QByteArray("xcb"));
}

}  // namespace dravolin::app
