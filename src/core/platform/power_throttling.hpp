#pragma once

namespace dravolin {

// Keeps this process at full speed while its windows are hidden behind a fullscreen game, as
// they are while it spams: since Windows 11 the system may otherwise put a background process
// on efficiency scheduling (EcoQoS) and ignore its timer resolution, stretching every hold and
// gap. Called once at start. True when the system took the request or the platform has no
// such throttling; false where it refused or does not know it (older Windows, Wine), which
// changes nothing else.
bool opt_out_of_power_throttling();

}  // namespace dravolin
