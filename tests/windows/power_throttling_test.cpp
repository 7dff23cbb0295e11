// The opt-out from Windows 11's throttling of background processes, as the system reads it back.
#include "core/platform/power_throttling.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <string>

#include "core/engine/precise_sleep.hpp"

namespace {

using GetInformation = BOOL(WINAPI*)(HANDLE, PROCESS_INFORMATION_CLASS, LPVOID, DWORD);
using SetInformation = BOOL(WINAPI*)(HANDLE, PROCESS_INFORMATION_CLASS, LPVOID, DWORD);

// A kernel32 entry point that this system may lack (Wine has no GetProcessInformation).
template <typename Function>
Function kernel32_entry(const char* name) {
    return reinterpret_cast<Function>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), name)));
}

constexpr ULONG BOTH =
    PROCESS_POWER_THROTTLING_EXECUTION_SPEED | PROCESS_POWER_THROTTLING_IGNORE_TIMER_RESOLUTION;

}  // namespace

TEST(PowerThrottling, TheSystemHoldsTheOptOutOrItsRefusalIsHarmless) {
    SetLastError(ERROR_SUCCESS);
    const bool taken = dravolin::opt_out_of_power_throttling();
    const DWORD error = GetLastError();
    auto get_information = kernel32_entry<GetInformation>("GetProcessInformation");
    auto set_information = kernel32_entry<SetInformation>("SetProcessInformation");
    RecordProperty("taken", taken ? "yes" : "no");
    RecordProperty("read_back", get_information != nullptr ? "yes" : "no");

    if (get_information != nullptr) {
        PROCESS_POWER_THROTTLING_STATE state{};
        state.Version = PROCESS_POWER_THROTTLING_CURRENT_VERSION;
        if (get_information(GetCurrentProcess(), ProcessPowerThrottling, &state, sizeof(state))) {
            EXPECT_TRUE(taken);
            EXPECT_EQ(state.ControlMask & BOTH, BOTH);  // this process decides both
            EXPECT_EQ(state.StateMask & BOTH, 0u);      // and both are off
        }
    } else if (set_information == nullptr) {
        EXPECT_FALSE(taken);  // nothing to call
    }
    if (!taken && set_information != nullptr) {
        // The request reached the system, which said why it refused (Wine 8: not implemented).
        EXPECT_NE(error, static_cast<DWORD>(ERROR_SUCCESS));
        RecordProperty("refusal", std::to_string(error));
    }
    // Taken or refused, the program's timers still wake it, and asking again changes nothing.
    auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < 5; ++i) dravolin::precise_sleep(0.002);
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(10));
    EXPECT_EQ(dravolin::opt_out_of_power_throttling(), taken);
}
