#pragma once

namespace dravolin {

// Lets whichever process this one hands its request to take the foreground. Windows allows only
// the process the user last acted on to bring a window to the front; a second start, asking the
// running program to show its window, passes that right on first. Elsewhere nothing is needed.
// Best effort: a refusal changes nothing else.
void let_other_process_take_foreground();

}  // namespace dravolin
