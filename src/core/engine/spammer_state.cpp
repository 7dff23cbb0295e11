/*
 * Gives each run state a constant string to show; STOPPED shares the final return with a value
 * outside the enum.
 */
#include "core/engine/spammer_state.hpp"

namespace dravolin {

const char* state_name(SpammerState state) {
    switch (state) {
        case SpammerState::RUNNING:
            return "RUNNING";
        case SpammerState::PAUSED:
            return "PAUSED";
        case SpammerState::STOPPED:
            break;
    }
    return "STOPPED";
}

}  // namespace dravolin
