#include "core/platform/thread_priority.hpp"

namespace dravolin {

// Linux keeps the default scheduling: a priority above it needs privileges the program does not
// ask for.
void raise_current_thread_priority(ThreadPriority) {}

}  // namespace dravolin
