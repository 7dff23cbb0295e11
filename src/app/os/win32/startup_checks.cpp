#include "app/os/startup_checks.hpp"

namespace dravolin::app {

// The hooks and SendInput are part of the system: nothing to check.
std::vector<std::string> startup_error() {
    return {};
}

std::optional<std::string> wayland_warning() {
    return std::nullopt;
}

// Qt's Windows platform is the only one the program links.
void use_x11_platform() {}

}  // namespace dravolin::app
