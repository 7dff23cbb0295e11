/*
 * Checks how a profile's timing, intervals, held keys and run limit pass between ProfileData and
 * its JSON text. Two helpers carry the tests: write turns a profile into text, and read turns text
 * back into a profile while collecting the members it refused. The tests cover text that must come
 * back unchanged, profiles that survive a write and a read, accepted values at and inside their
 * limits, and bad values that are dropped with a message. Messages and their order are compared
 * exactly, so rewording one in the reader breaks these tests.
 */
#include "profiles/run_settings_json.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "profiles/profile_json.hpp"

// Records are built with designated initializers that leave the other fields at their defaults,
// which GCC 12 reports as missing initializers.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using dravolin::dump_profile_json;
using dravolin::parse_profile_json;
using dravolin::ProfileData;
using dravolin::RefusedMember;
using dravolin::RunTiming;
using dravolin::StopAfter;

// Takes both steps of saving, profile to dictionary and dictionary to text, so a failure may come
// from either.
std::string write(const ProfileData& profile) {
    return dump_profile_json(profile.to_dict());
}

// The reverse of write. With the default null list the refusals go unreported, but the profile
// that results must be the same.
ProfileData read(const std::string& text, std::vector<RefusedMember>* refused = nullptr) {
    return ProfileData::from_dict(parse_profile_json(text), refused);
}

// A profile as an older version wrote it, keys, targets and hotkeys set: it reads and is
// written back byte for byte.
const char* const OLDER_FILE = R"({
  "name": "Raid \u00eb",
  "keys": [
    "q",
    "F1",
    "mouse_right"
  ],
  "spacebar_enabled": true,
  "left_click_enabled": false,
  "right_click_enabled": true,
  "target_windows": "Game, Chat",
  "pause_on_unfocus": false,
  "hotkeys": {
    "toggle": {
      "key": {
        "name": "F7"
      },
      "enabled": true
    },
    "hold": {
      "key": {
        "name": "MOUSE_4"
      },
      "enabled": true
    },
    "focus_hold": {
      "key": null,
      "enabled": false
    },
    "right_click_hold": {
      "key": null,
      "enabled": false
    }
  }
})";

// What follows the "hotkeys" member: nothing for a profile that sets none of the run's members.
std::string after_hotkeys(const std::string& text) {
    // Closes the last hotkey at four spaces and the "hotkeys" object at two, so it depends on the
    // writer's two-space indent.
    const std::string end_of_hotkeys = "\n    }\n  }";
    // The search runs from the end, yet no later member in these tests matches: "timing" with a
    // pair ends in a bracket at four spaces, and the others close without a nested object. The
    // text must contain a "hotkeys" object whose last entry is an object.
    return text.substr(text.rfind(end_of_hotkeys) + end_of_hotkeys.size());
}

TEST(RunSettingsFile, AnOlderFileIsWrittenBackByteForByte) {
    const ProfileData profile = read(OLDER_FILE);
    EXPECT_EQ(write(profile), OLDER_FILE);
    // A default profile still writes "hotkeys"; only the brace closing the whole object may follow
    // it.
    EXPECT_EQ(after_hotkeys(write(ProfileData{})), "\n}");
}

TEST(RunSettingsFile, EachMemberIsWrittenAfterTheOthersOnlyWhereItDiffers) {
    struct Case {
        ProfileData profile;
        std::string tail;
    };
    // Each tail starts with the comma after "hotkeys". The first two cases set one half of
    // "timing" and expect the other half to be absent. The third sets everything and so fixes the
    // order: timing, intervals, held_keys, stop_after. Whole numbers are written without a decimal
    // point, as 20 beside 60.5.
    const std::vector<Case> cases{
        {ProfileData{.timing = {.delay_ms = 120}},
         ",\n  \"timing\": {\n    \"delay_ms\": 120\n  }\n}"},
        {ProfileData{.timing = {.hold_min_ms = 20, .hold_max_ms = 60.5}},
         ",\n  \"timing\": {\n    \"hold_ms\": [\n      20,\n      60.5\n    ]\n  }\n}"},
        {ProfileData{.keys = {"f1", "mouse_right"},
                     .timing = {.delay_ms = 12.5, .hold_min_ms = 5, .hold_max_ms = 40},
                     .intervals = {{"f1", 20}, {"mouse_right", 2.5}},
                     .held_keys = {"f1"},
                     .stop_after = StopAfter{StopAfter::Unit::presses, 500}},
         ",\n  \"timing\": {\n    \"delay_ms\": 12.5,\n    \"hold_ms\": [\n      5,\n      40\n"
         "    ]\n  },\n  \"intervals\": {\n    \"f1\": 20,\n    \"mouse_right\": 2.5\n  },\n"
         "  \"held_keys\": [\n    \"f1\"\n  ],\n  \"stop_after\": {\n    \"presses\": 500\n  }\n}"},
        {ProfileData{.stop_after = StopAfter{StopAfter::Unit::minutes, 0.5}},
         ",\n  \"stop_after\": {\n    \"minutes\": 0.5\n  }\n}"},
    };
    for (const auto& c : cases) {
        const std::string text = write(c.profile);
        EXPECT_EQ(after_hotkeys(text), c.tail) << text;
        // A new list per case, so a refusal in one cannot be counted against the next.
        std::vector<RefusedMember> refused;
        // Reading the text back must restore the whole profile, including the defaults that were
        // left unwritten.
        EXPECT_EQ(read(text, &refused), c.profile) << text;
        EXPECT_TRUE(refused.empty()) << text;
    }
}

TEST(RunSettingsFile, GoodValuesAreRead) {
    struct Case {
        const char* text;
        ProfileData expected;
    };
    const std::vector<std::string> keys{"F1", "w", "mouse_right"};
    // Limits count as good: a hold of [25, 25] has equal ends, and intervals of 0.1 and 86400
    // seconds are the two extremes. The unknown "later" is skipped without a refusal, and 500.0
    // passes as a whole number of presses. Names stay as typed: "f1 " finds the key "F1" but is
    // stored with its blank.
    const std::vector<Case> cases{
        {R"({"timing": {"delay_ms": 120, "hold_ms": [20, 60], "later": true}})",
         ProfileData{.timing = {.delay_ms = 120, .hold_min_ms = 20, .hold_max_ms = 60}}},
        {R"({"timing": {"hold_ms": [25, 25]}})",
         ProfileData{.timing = {.hold_min_ms = 25, .hold_max_ms = 25}}},
        {R"({"timing": {}})", ProfileData{}},
        // Marks find their keys as listed, or with case and the blanks around them ignored.
        {R"({"keys": ["F1", "w", "mouse_right"], "intervals": {"f1 ": 20, "mouse_right": 2.5},
             "held_keys": ["W"]})",
         ProfileData{
             .keys = keys, .intervals = {{"f1 ", 20}, {"mouse_right", 2.5}}, .held_keys = {"W"}}},
        {R"({"keys": ["F1", "w", "mouse_right"], "intervals": {"F1": 0.1, "w": 86400}})",
         ProfileData{.keys = keys, .intervals = {{"F1", 0.1}, {"w", 86400}}}},
        {R"({"stop_after": {"minutes": 30}})",
         ProfileData{.stop_after = StopAfter{StopAfter::Unit::minutes, 30}}},
        {R"({"stop_after": {"presses": 500.0}})",
         ProfileData{.stop_after = StopAfter{StopAfter::Unit::presses, 500}}},
    };
    for (const auto& c : cases) {
        std::vector<RefusedMember> refused;
        EXPECT_EQ(read(c.text, &refused), c.expected) << c.text;
        // The streamed text is evaluated only when the check fails, which means the list has an
        // entry for front() to return.
        EXPECT_TRUE(refused.empty()) << c.text << ": " << refused.front().member;
    }
}

// A bad value is left out alone: the member keeps its default, the other members and the rest of
// the profile load.
TEST(RunSettingsFile, BadValuesAreRefusedOneByOneAndTheDefaultUsed) {
    struct Case {
        // Refusals are listed in the order expected from the reader, each with the member's path
        // and its message.
        const char* text;
        std::vector<RefusedMember> refused;
        ProfileData expected;
    };
    const char* const NOT_A_NUMBER = "Not a number";
    const char* const NOT_LISTED = "No key is listed under this name";
    const char* const ONE_OF = "Not an object with either \"minutes\" or \"presses\"";
    const char* const NOT_A_PAIR = "Not a pair of numbers such as [10, 40]";
    const std::vector<std::string> keys{"f1", "w"};
    // In the first case a delay of 5 is below 10 and is refused, while the hold pair beside it is
    // kept. A pair stands or falls as one: [0, 40] loses its good 40 too. Among the intervals, "w"
    // fails for its text value, yet "W": 4 still finds the listed key "w" and is kept. An array
    // entry that is no string is named by its index, as held_keys[1], and an unlisted one by its
    // name, as held_keys.e.
    const std::vector<Case> cases{
        {R"({"keys": ["f1", "w"], "timing": {"delay_ms": 5, "hold_ms": [20, 60]}})",
         {{"timing.delay_ms", "The mean delay must be 10 to 60000 ms"}},
         ProfileData{.keys = keys, .timing = {.hold_min_ms = 20, .hold_max_ms = 60}}},
        {R"({"timing": {"delay_ms": "fast", "hold_ms": [60, 20]}})",
         {{"timing.delay_ms", NOT_A_NUMBER},
          {"timing.hold_ms", "The shortest hold is longer than the longest"}},
         ProfileData{}},
        {R"({"timing": {"delay_ms": 1e300, "hold_ms": [0, 40]}})",
         {{"timing.delay_ms", "The mean delay must be 10 to 60000 ms"},
          {"timing.hold_ms", "A hold must be 1 to 5000 ms"}},
         ProfileData{}},
        {R"({"timing": {"delay_ms": 70, "hold_ms": 20}})",
         {{"timing.hold_ms", NOT_A_PAIR}},
         ProfileData{.timing = {.delay_ms = 70}}},
        {R"({"timing": {"hold_ms": [10, 20, 30]}})", {{"timing.hold_ms", NOT_A_PAIR}}, {}},
        {R"({"timing": {"hold_ms": [10, null]}})", {{"timing.hold_ms", NOT_A_PAIR}}, {}},
        {R"({"timing": [120]})", {{"timing", "Not an object such as {\"delay_ms\": 50}"}}, {}},
        {R"({"keys": ["f1", "w"], "intervals": {"f1": 0.05, "w": "2", "x": 3, "W": 4}})",
         {{"intervals.f1", "An interval must be 0.1 s to 24 hours"},
          {"intervals.w", NOT_A_NUMBER},
          {"intervals.x", NOT_LISTED}},
         ProfileData{.keys = keys, .intervals = {{"W", 4}}}},
        {R"({"keys": ["f1"], "intervals": {"f1": 100000}})",
         {{"intervals.f1", "An interval must be 0.1 s to 24 hours"}},
         ProfileData{.keys = {"f1"}}},
        {R"({"intervals": ["f1", 20]})",
         {{"intervals", "Not an object of key names and seconds"}},
         {}},
        {R"({"keys": ["f1", "w"], "held_keys": ["w", 3, "e"]})",
         {{"held_keys[1]", "Not a key name"}, {"held_keys.e", NOT_LISTED}},
         ProfileData{.keys = keys, .held_keys = {"w"}}},
        {R"({"keys": ["w"], "held_keys": "w"})",
         {{"held_keys", "Not an array of key names"}},
         ProfileData{.keys = {"w"}}},
        {R"({"stop_after": {"minutes": 30, "presses": 5}})", {{"stop_after", ONE_OF}}, {}},
        {R"({"stop_after": {}})", {{"stop_after", ONE_OF}}, {}},
        {R"({"stop_after": 30})", {{"stop_after", ONE_OF}}, {}},
        {R"({"stop_after": {"minutes": "30"}})", {{"stop_after.minutes", NOT_A_NUMBER}}, {}},
        {R"({"stop_after": {"minutes": 0}})",
         {{"stop_after.minutes", "A run limit in minutes must be above 0 and at most 1440"}},
         {}},
        {R"({"stop_after": {"presses": 2.5}})",
         {{"stop_after.presses",
           "A run limit in presses must be a whole number from 1 to "
           "100000000"}},
         {}},
    };
    for (const auto& c : cases) {
        std::vector<RefusedMember> refused;
        // The profile is checked apart from the refusals, so a value that is reported but still
        // applied fails here.
        EXPECT_EQ(read(c.text, &refused), c.expected) << c.text;
        EXPECT_EQ(refused, c.refused) << c.text;
        // Reading without a list of what was left out gives the same profile.
        EXPECT_EQ(read(c.text), c.expected) << c.text;
    }
}

}  // namespace
