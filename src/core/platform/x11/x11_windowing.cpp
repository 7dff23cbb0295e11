#include "core/platform/windowing.hpp"

namespace dravolin {

// Foreground-window detection is a Windows feature: under X11 the notion of "the foreground
// window" depends on the window manager, so the gate stays open (every window counts as a
// target) rather than guessing.
std::unique_ptr<WindowingBackend> create_platform_windowing() {
    return nullptr;
}

}  // namespace dravolin
