#pragma once

namespace dravolin {

// The platform identifier reported in status dictionaries; "win32" selects the Windows paths.
#ifdef _WIN32
inline constexpr bool IS_WINDOWS = true;
inline constexpr const char* PLATFORM_ID = "win32";
#else
inline constexpr bool IS_WINDOWS = false;
inline constexpr const char* PLATFORM_ID = "linux";
#endif

}  // namespace dravolin
