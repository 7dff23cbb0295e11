/*
 * Gives the calling thread the time-critical priority when asked for it, and the highest normal
 * one for any other value.
 */
#include "core/platform/thread_priority.hpp"

#include <windows.h>

namespace dravolin {

void raise_current_thread_priority(ThreadPriority priority) {
    SetThreadPriority(GetCurrentThread(), priority == ThreadPriority::time_critical
                                              ? THREAD_PRIORITY_TIME_CRITICAL
                                              : THREAD_PRIORITY_HIGHEST);
}

}  // namespace dravolin
