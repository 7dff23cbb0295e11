#pragma once

#include <nlohmann/json.hpp>

#include <vector>

#include "profiles/profile_data.hpp"

namespace dravolin {

// The members that set a profile's run, after the ones every version reads, in this order:
// "timing" {"delay_ms": 120, "hold_ms": [20, 60]}, "intervals" {"f1": 20} (seconds by the key's
// name in "keys"), "held_keys" ["w"], "stop_after" {"minutes": 30} or {"presses": 500}. Each is
// written only when it differs from its default, and within "timing" only the values that do, so
// a profile that sets none of them is written as before and a program that knows none of them
// reads the file as before.
void write_run_settings(const ProfileData& profile, nlohmann::ordered_json& tree);

// Reads those members into `profile`, whose keys are read already. A value the engine cannot
// take (out of range, of the wrong type, a mark for a key that is not listed) is left out and
// noted in `refused`; the member keeps its default and the rest is read. Never throws for what
// the tree holds.
void read_run_settings(const nlohmann::ordered_json& data, ProfileData& profile,
                       std::vector<RefusedMember>& refused);

}  // namespace dravolin
