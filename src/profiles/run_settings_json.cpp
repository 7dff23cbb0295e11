/*
 * Converts the run settings of a profile to and from JSON members. Writing leaves out what equals
 * the default, and reading starts from those same defaults, so an absent member and a default
 * value mean the same. Each member is read on its own: a bad value is recorded with its path and
 * reason in one shared list, and reading goes on with the next. Names in the intervals and held
 * keys are checked against the profile's keys, which therefore have to be filled in first.
 */
#include "profiles/run_settings_json.hpp"

#include <cmath>
#include <string>
#include <utility>

#include "profiles/key_marks.hpp"

namespace dravolin {

using nlohmann::ordered_json;

namespace {

// A whole number is written without a fraction ("delay_ms": 120), as a person writes it.
ordered_json number(double value) {
    constexpr double EXACT_INTEGER_LIMIT = 9007199254740992.0;  // 2^53
    // NaN fails the first test and infinity the second, so neither reaches the cast, which is
    // undefined for them. 120.0 becomes 120, while 0.5 stays a fraction.
    if (std::floor(value) == value && std::fabs(value) < EXACT_INTEGER_LIMIT)
        return static_cast<long long>(value);
    return value;
}

// nlohmann's find returns end() for a value that is not an object, so a tree that is an array,
// say, reads as having none of the members. The pointer refers into `object` and must not outlive
// it.
const ordered_json* find(const ordered_json& object, const char* member) {
    const auto found = object.find(member);
    return found == object.end() ? nullptr : &*found;
}

// Collects the values left out, each with the member's path and why.
class Refusals {
  public:
    // Appends to the caller's list through a reference: entries already in it stay, and it has to
    // outlive this object.
    explicit Refusals(std::vector<RefusedMember>& refused) : _refused(refused) {}
    void add(std::string member, std::string reason) {
        _refused.push_back({std::move(member), std::move(reason)});
    }

  private:
    std::vector<RefusedMember>& _refused;
};

const char* const NOT_A_NUMBER = "Not a number";

void write_timing(const RunTiming& timing, ordered_json& tree) {
    if (timing.is_default()) return;
    // A value left out is read back as whatever the default is at that time, so changing a default
    // in RunTiming also changes what files already written mean.
    const RunTiming defaults;
    ordered_json written = ordered_json::object();
    if (timing.delay_ms != defaults.delay_ms) written["delay_ms"] = number(timing.delay_ms);
    // The bounds go out as a pair even when only one differs from its default, because read_holds
    // accepts nothing but an array of two numbers.
    if (timing.hold_min_ms != defaults.hold_min_ms || timing.hold_max_ms != defaults.hold_max_ms)
        written["hold_ms"] =
            ordered_json::array({number(timing.hold_min_ms), number(timing.hold_max_ms)});
    tree["timing"] = std::move(written);
}

void write_intervals(const ProfileData& profile, ordered_json& tree) {
    if (profile.intervals.empty()) return;
    ordered_json written = ordered_json::object();
    // If a name occurs twice, the later value replaces the earlier one, since operator[] returns
    // the member already there.
    for (const auto& [name, seconds] : profile.intervals) written[name] = number(seconds);
    tree["intervals"] = std::move(written);
}

void write_stop_after(const std::optional<StopAfter>& stop_after, ordered_json& tree) {
    if (!stop_after) return;
    const char* unit = stop_after->unit == StopAfter::Unit::minutes ? "minutes" : "presses";
    tree["stop_after"] = ordered_json{{unit, number(stop_after->amount)}};
}

// A part of the pace is taken when the engine can honour the pace with it; one bad part leaves
// the others as written.
void take_if_fine(const RunTiming& tried, const char* member, RunTiming& timing,
                  Refusals& refusals) {
    // The check covers the whole timing, not just the new value, and `timing` changes only once it
    // has passed. That is why callers put the new value into a copy.
    if (auto why = tried.refusal()) return refusals.add(member, *why);
    timing = tried;
}

void read_delay(const ordered_json& value, RunTiming& timing, Refusals& refusals) {
    const char* member = "timing.delay_ms";
    if (!value.is_number()) return refusals.add(member, NOT_A_NUMBER);
    RunTiming tried = timing;
    tried.delay_ms = value.get<double>();
    take_if_fine(tried, member, timing, refusals);
}

void read_holds(const ordered_json& value, RunTiming& timing, Refusals& refusals) {
    const char* member = "timing.hold_ms";
    // The tests run left to right, so elements 0 and 1 are looked at only in an array known to
    // have exactly two. Indexing a const tree past its end would be undefined.
    if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number())
        return refusals.add(member, "Not a pair of numbers such as [10, 40]");
    RunTiming tried = timing;
    tried.hold_min_ms = value[0].get<double>();
    tried.hold_max_ms = value[1].get<double>();
    take_if_fine(tried, member, timing, refusals);
}

RunTiming read_timing(const ordered_json& data, Refusals& refusals) {
    RunTiming timing;
    const ordered_json* value = find(data, "timing");
    if (value == nullptr) return timing;
    if (!value->is_object()) {
        refusals.add("timing", "Not an object such as {\"delay_ms\": 50}");
        return timing;
    }
    // The order matters to the checks: the delay is judged together with the default holds, then
    // the holds together with the delay just accepted, or with the default one if it was refused.
    if (const ordered_json* delay = find(*value, "delay_ms")) read_delay(*delay, timing, refusals);
    if (const ordered_json* holds = find(*value, "hold_ms")) read_holds(*holds, timing, refusals);
    return timing;
}

const char* const NOT_LISTED = "No key is listed under this name";

std::vector<std::pair<std::string, double>> read_intervals(const ordered_json& data,
                                                           const ListedNames& listed,
                                                           Refusals& refusals) {
    std::vector<std::pair<std::string, double>> intervals;
    const ordered_json* value = find(data, "intervals");
    if (value == nullptr) return intervals;
    if (!value->is_object()) {
        refusals.add("intervals", "Not an object of key names and seconds");
        return intervals;
    }
    for (const auto& [name, seconds] : value->items()) {
        const std::string member = "intervals." + name;
        // The type test has to come first because get<double>() throws for a value that is not a
        // number. The first test that fails supplies the reason, so an entry is refused at most
        // once: {"f1": "x"} gives a single refusal at "intervals.f1".
        if (!seconds.is_number()) {
            refusals.add(member, NOT_A_NUMBER);
        } else if (auto why = key_interval_refusal(seconds.get<double>())) {
            refusals.add(member, *why);
        } else if (!listed.contains(name)) {
            refusals.add(member, NOT_LISTED);
        } else {
            intervals.emplace_back(name, seconds.get<double>());
        }
    }
    return intervals;
}

std::vector<std::string> read_held_keys(const ordered_json& data, const ListedNames& listed,
                                        Refusals& refusals) {
    std::vector<std::string> held;
    const ordered_json* value = find(data, "held_keys");
    if (value == nullptr) return held;
    if (!value->is_array()) {
        refusals.add("held_keys", "Not an array of key names");
        return held;
    }
    for (std::size_t index = 0; index < value->size(); ++index) {
        const ordered_json& name = (*value)[index];
        if (!name.is_string()) {
            // An entry that is not text has no name to report, so its position stands in: the 5 in
            // ["w", 5] is refused as "held_keys[1]".
            refusals.add("held_keys[" + std::to_string(index) + "]", "Not a key name");
        } else if (!listed.contains(name.get<std::string>())) {
            refusals.add("held_keys." + name.get<std::string>(), NOT_LISTED);
        } else {
            held.push_back(name.get<std::string>());
        }
    }
    return held;
}

std::optional<StopAfter> read_stop_after(const ordered_json& data, Refusals& refusals) {
    const ordered_json* value = find(data, "stop_after");
    if (value == nullptr) return std::nullopt;
    const char* const ONE_OF = "Not an object with either \"minutes\" or \"presses\"";
    if (!value->is_object()) {
        refusals.add("stop_after", ONE_OF);
        return std::nullopt;
    }
    const ordered_json* minutes = find(*value, "minutes");
    const ordered_json* presses = find(*value, "presses");
    // True when both are absent or both are present, so {} and {"minutes": 30, "presses": 500} are
    // refused alike. Past this point exactly one pointer is set, which the choices below rely on
    // when they test `minutes` alone.
    if ((minutes == nullptr) == (presses == nullptr)) {
        refusals.add("stop_after", ONE_OF);
        return std::nullopt;
    }
    const ordered_json& amount = minutes != nullptr ? *minutes : *presses;
    const std::string member = minutes != nullptr ? "stop_after.minutes" : "stop_after.presses";
    if (!amount.is_number()) {
        refusals.add(member, NOT_A_NUMBER);
        return std::nullopt;
    }
    const StopAfter stop_after{
        minutes != nullptr ? StopAfter::Unit::minutes : StopAfter::Unit::presses,
        amount.get<double>()};
    if (auto why = stop_after.refusal()) {
        refusals.add(member, *why);
        return std::nullopt;
    }
    return stop_after;
}

}  // namespace

void write_run_settings(const ProfileData& profile, ordered_json& tree) {
    // ordered_json keeps members in the order they were added, so the order of these steps is the
    // order in the file.
    write_timing(profile.timing, tree);
    write_intervals(profile, tree);
    if (!profile.held_keys.empty()) tree["held_keys"] = profile.held_keys;
    write_stop_after(profile.stop_after, tree);
}

void read_run_settings(const ordered_json& data, ProfileData& profile,
                       std::vector<RefusedMember>& refused) {
    Refusals refusals(refused);
    const ListedNames listed(profile.keys);
    // All four fields are assigned whether or not their member is present, so earlier values in
    // `profile` are replaced by defaults, not merged.
    profile.timing = read_timing(data, refusals);
    profile.intervals = read_intervals(data, listed, refusals);
    profile.held_keys = read_held_keys(data, listed, refusals);
    profile.stop_after = read_stop_after(data, refusals);
}

}  // namespace dravolin
