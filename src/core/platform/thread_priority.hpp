#pragma once

namespace dravolin {

// How urgently a thread must get the processor back when a game keeps every core busy.
enum class ThreadPriority {
    // The engine's worker and the listeners' dispatch threads: a starved worker stretches the
    // holds and gaps it times, a starved dispatcher delays the hotkeys.
    high,
    // A low-level hook's thread: the system removes a hook whose procedure does not return in
    // time, and the procedure only queues, so running first costs nothing.
    time_critical,
};

// Raises the calling thread's scheduling priority where the platform has such a need (Windows);
// elsewhere the default scheduling stays. Best effort: a refusal changes nothing else.
void raise_current_thread_priority(ThreadPriority priority);

}  // namespace dravolin
