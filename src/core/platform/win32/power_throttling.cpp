#include "core/platform/power_throttling.hpp"

#include <windows.h>

namespace dravolin {

#ifndef PROCESS_POWER_THROTTLING_IGNORE_TIMER_RESOLUTION
#define PROCESS_POWER_THROTTLING_IGNORE_TIMER_RESOLUTION 0x4
#endif

// The bits named in ControlMask are decided by this process; StateMask 0 turns both off:
// no execution-speed throttling, and timer resolution honoured while hidden.
// SetProcessInformation is looked up, not imported, so that a system without it still starts
// the program.
bool opt_out_of_power_throttling() {
    using SetInformation = BOOL(WINAPI*)(HANDLE, PROCESS_INFORMATION_CLASS, LPVOID, DWORD);
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    auto set_information = kernel == nullptr
                               ? nullptr
                               : reinterpret_cast<SetInformation>(reinterpret_cast<void*>(
                                     GetProcAddress(kernel, "SetProcessInformation")));
    if (set_information == nullptr) return false;
    PROCESS_POWER_THROTTLING_STATE state{};
    state.Version = PROCESS_POWER_THROTTLING_CURRENT_VERSION;
    state.ControlMask =
        PROCESS_POWER_THROTTLING_EXECUTION_SPEED | PROCESS_POWER_THROTTLING_IGNORE_TIMER_RESOLUTION;
    state.StateMask = 0;
    return set_information(GetCurrentProcess(), ProcessPowerThrottling, &state, sizeof(state)) !=
           FALSE;
}

}  // namespace dravolin
