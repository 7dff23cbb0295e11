#include "core/platform/power_throttling.hpp"

namespace dravolin {

// Linux does not slow a process down for having no window in sight.
bool opt_out_of_power_throttling() {
    return true;
}

}  // namespace dravolin
