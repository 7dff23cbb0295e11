/*
 * Turns profile records into JSON text and back and compares the result with expected text,
 * records and error messages. A record passes through to_dict into a tree of members and then into
 * text; reading takes the same path backwards through parse_profile_json and from_dict. Most tests
 * use the two helpers write and read, which run a whole direction at once, while a few stop at the
 * tree to look at a single conversion. The tests share constants but no changing state, so their
 * order does not matter. The last test covers how a profile name is escaped for display.
 */
#include "profiles/profile_data.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "profiles/profile_json.hpp"
#include "profiles/profile_name_display.hpp"

// Records are built with designated initializers that leave the other fields at their defaults,
// which GCC 12 reports as missing initializers.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using dravolin::dump_profile_json;
using dravolin::HotkeyConfig;
using dravolin::HotkeysConfig;
using dravolin::parse_profile_json;
using dravolin::ProfileData;
using dravolin::ProfileFormatError;

// Compared byte for byte, so member order, the two-space indentation and the missing line break
// after the last brace are all fixed by this text. A slot without a key still appears, with null
// as its key.
const char* const DEFAULT_PROFILE_TEXT = R"({
  "name": "Default",
  "keys": [],
  "spacebar_enabled": false,
  "left_click_enabled": false,
  "right_click_enabled": false,
  "target_windows": "",
  "pause_on_unfocus": true,
  "hotkeys": {
    "toggle": {
      "key": {
        "name": "F6"
      },
      "enabled": true
    },
    "hold": {
      "key": null,
      "enabled": false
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

// Invalid UTF-8 in the record makes this throw instead of returning text.
std::string write(const ProfileData& profile) {
    return dump_profile_json(profile.to_dict());
}
// A member of the wrong type leaves here as ProfileFormatError, which the refusal test below
// catches.
ProfileData read(const std::string& text) {
    return ProfileData::from_dict(parse_profile_json(text));
}

// What a slot becomes when it is read without a key and without "enabled": enabled is then true.
// This differs from the hold slots of a default record, which are disabled.
const HotkeyConfig NO_KEY_ENABLED{std::nullopt, true};

TEST(ProfileFile, DefaultProfileIsWrittenExactlyAsTheSample) {
    EXPECT_EQ(write(ProfileData{}), DEFAULT_PROFILE_TEXT);
}

TEST(ProfileFile, KeysAreWrittenOnePerLine) {
    const std::string text = write(ProfileData{.keys = {"q", "mouse_left"}});
    // The line breaks at both ends of the searched text pin the indentation of the member itself
    // and show that the closing bracket stands on its own line.
    EXPECT_NE(text.find("\n  \"keys\": [\n    \"q\",\n    \"mouse_left\"\n  ],\n"),
              std::string::npos)
        << text;
}

TEST(ProfileFile, TextIsPureAsciiWithLowerCaseEscapes) {
    struct Case {
        std::string value;
        std::string written;
    };
    // DEL is escaped although JSON would allow it raw, and the slash is left alone. In the last
    // row 0x1F600 less 0x10000 is 0xF600: its upper ten bits, 0x3D, give d83d and its lower ten,
    // 0x200, give de00.
    const std::vector<Case> cases{
        {"plain ~ text / with slash", "plain ~ text / with slash"},
        {"quote \" backslash \\", R"(quote \" backslash \\)"},
        {"\b\f\n\r\t", R"(\b\f\n\r\t)"},
        {std::string("\x01\x1f\x7f", 3), R"(\u0001\u001f\u007f)"},
        {"Zo\xC3\xAB", R"(Zo\u00eb)"},                    // U+00EB
        {"\xE2\x82\xAC\xEF\xBF\xBF", R"(\u20ac\uffff)"},  // U+20AC, U+FFFF
        {"\xF0\x9F\x98\x80", R"(\ud83d\ude00)"},          // U+1F600: a surrogate pair
    };
    for (const auto& c : cases) {
        const std::string text = write(ProfileData{.name = c.value, .target_windows = c.value});
        // The closing quote and comma belong to the searched text, so surplus characters after the
        // value would fail too.
        EXPECT_NE(text.find("\"name\": \"" + c.written + "\","), std::string::npos) << text;
        // Scans the whole text and so covers target_windows as well. The line breaks of the
        // indentation are the one control character allowed; the assertion stops at the first bad
        // byte instead of reporting a long run of them.
        for (unsigned char byte : text) {
            ASSERT_TRUE(byte == '\n' || (byte >= 0x20 && byte <= 0x7E)) << text;
        }
        EXPECT_EQ(read(text).name, c.value);
    }
}

TEST(ProfileFile, InvalidUtf8IsRefusedByTheWriter) {
    // The byte 0xFF occurs nowhere in valid UTF-8. The exception is the JSON library's own and not
    // ProfileFormatError, so a caller that saves has to expect this type.
    EXPECT_THROW(write(ProfileData{.name = "bad \xFF byte"}), nlohmann::json::type_error);
}

TEST(ProfileRecords, WritingAndReadingBackGivesAnEqualRecord) {
    // The second record differs from the defaults in every member, so one that was forgotten in
    // either direction would come back as its default and fail. Its repeated "q" checks that keys
    // keep their order and duplicates. The third shows that an empty name and a toggle without a
    // key are not replaced by "Default" and F6.
    const std::vector<ProfileData> profiles{
        ProfileData{},
        ProfileData{.name = "\xCE\xA9 Zo\xC3\xAB \xF0\x9F\x98\x80",
                    .keys = {"q", "f1", "space", "mouse_left", "q"},
                    .spacebar_enabled = true,
                    .left_click_enabled = true,
                    .right_click_enabled = true,
                    .target_windows = "Game, Other \"window\"",
                    .pause_on_unfocus = false,
                    .hotkeys = {.toggle = {"F7", false},
                                .hold = {"MOUSE_4", true},
                                .focus_hold = {"VK_255", true},
                                .right_click_hold = {std::nullopt, true}}},
        ProfileData{.name = "", .hotkeys = {.toggle = {std::nullopt, false}}},
    };
    for (const auto& profile : profiles) {
        EXPECT_EQ(read(write(profile)), profile) << write(profile);
        // The slot group and a single slot must also convert by themselves, without the profile
        // around them.
        EXPECT_EQ(HotkeysConfig::from_dict(profile.hotkeys.to_dict()), profile.hotkeys);
        EXPECT_EQ(HotkeyConfig::from_dict(profile.hotkeys.hold.to_dict()), profile.hotkeys.hold);
    }
}

TEST(ProfileRecords, AnEmptyKeyNameIsWrittenAsNullAndReadsBackAsNoKey) {
    const ProfileData profile{.hotkeys = {.toggle = {"", true}}};
    const auto tree = profile.to_dict();
    // The tree is const, and looking up a missing member in a const tree is undefined in the JSON
    // library, so this line relies on to_dict writing the slot even when it has no key.
    EXPECT_TRUE(tree["hotkeys"]["toggle"]["key"].is_null());
    EXPECT_EQ(ProfileData::from_dict(tree).hotkeys.toggle, NO_KEY_ENABLED);
}

TEST(ProfileRecords, ReadingRules) {
    struct Case {
        const char* text;
        ProfileData expected;
    };
    // As soon as "hotkeys" holds one slot, the slots left out are read as enabled without a key,
    // even the toggle. With "hotkeys" absent, null or empty the defaults apply instead, so the
    // toggle stays F6.
    const HotkeysConfig all_empty_slots{NO_KEY_ENABLED, NO_KEY_ENABLED, NO_KEY_ENABLED,
                                        NO_KEY_ENABLED};
    // Unknown members are ignored and missing ones take their defaults. A key may be an object
    // with a name or a bare string, and a slot without "enabled" counts as enabled: {"key":
    // {"name": "F7"}} gives F7 and true.
    const std::vector<Case> cases{
        {"{}", ProfileData{}},
        {R"({"hotkeys": null, "unknown": [1, {"x": 2}]})", ProfileData{}},
        {R"({"hotkeys": {}})", ProfileData{}},
        {R"({"name": "", "keys": ["a"], "target_windows": "x, y", "pause_on_unfocus": false})",
         ProfileData{
             .name = "", .keys = {"a"}, .target_windows = "x, y", .pause_on_unfocus = false}},
        // Blank names are dropped; every other name stays as written, blanks and case too.
        {R"({"keys": ["", " F6 ", "   ", "NotAKey", "\t\n", "q", "q"]})",
         ProfileData{.keys = {" F6 ", "NotAKey", "q", "q"}}},
        {R"({"hotkeys": {"toggle": {"key": {"name": "F7"}}}})",
         ProfileData{.hotkeys = {{"F7", true}, NO_KEY_ENABLED, NO_KEY_ENABLED, NO_KEY_ENABLED}}},
        {R"({"hotkeys": {"hold": {"key": "MOUSE_4", "enabled": false}}})",
         ProfileData{
             .hotkeys = {NO_KEY_ENABLED, {"MOUSE_4", false}, NO_KEY_ENABLED, NO_KEY_ENABLED}}},
        {R"({"hotkeys": {"focus_hold": {"key": {"name": "F8", "is_mouse": false}}}})",
         ProfileData{.hotkeys = {NO_KEY_ENABLED, NO_KEY_ENABLED, {"F8", true}, NO_KEY_ENABLED}}},
        // Every form of "no key".
        {R"({"hotkeys": {"toggle": {"key": null}, "hold": {"key": ""}, "focus_hold": {"key": {}},
             "right_click_hold": {"key": {"name": null}}}})",
         ProfileData{.hotkeys = all_empty_slots}},
        {R"({"hotkeys": {"right_click_hold": {}}})", ProfileData{.hotkeys = all_empty_slots}},
    };
    for (const auto& c : cases) EXPECT_EQ(read(c.text), c.expected) << c.text;
}

TEST(ProfileRecords, SlotWrittenFromTheStringFormBecomesAnObject) {
    const auto slot = HotkeyConfig::from_dict(parse_profile_json(R"({"key": "MOUSE_4"})"));
    // The string form is accepted on reading but never written back here; the slot comes out in
    // the object form, with the missing "enabled" filled in as true.
    EXPECT_EQ(slot.to_dict().dump(), R"({"key":{"name":"MOUSE_4"},"enabled":true})");
}

TEST(ProfileRecords, MembersOfTheWrongTypeAreRefusedNamingTheMember) {
    struct Case {
        const char* text;
        const char* message;
    };
    // Null is accepted for "hotkeys" and for a key or its name, but not for "name", "keys", a slot
    // or "enabled". Nothing is converted: 1 is no boolean, and an empty array does not pass for an
    // empty object. Nested members are named by their dotted path.
    const std::vector<Case> cases{
        {"[]", "the top-level value must be an object"},
        {"\"text\"", "the top-level value must be an object"},
        {R"({"name": null})", R"(member "name" must be a string)"},
        {R"({"name": 5})", R"(member "name" must be a string)"},
        {R"({"keys": null})", R"(member "keys" must be an array of strings)"},
        {R"({"keys": ["q", 1]})", R"(member "keys" must be an array of strings)"},
        {R"({"keys": "q"})", R"(member "keys" must be an array of strings)"},
        {R"({"spacebar_enabled": 1})", R"(member "spacebar_enabled" must be true or false)"},
        {R"({"pause_on_unfocus": "yes"})", R"(member "pause_on_unfocus" must be true or false)"},
        {R"({"target_windows": {}})", R"(member "target_windows" must be a string)"},
        {R"({"hotkeys": [1]})", R"(member "hotkeys" must be an object or null)"},
        {R"({"hotkeys": []})", R"(member "hotkeys" must be an object or null)"},
        {R"({"hotkeys": {"hold": null}})", R"(member "hotkeys.hold" must be an object)"},
        {R"({"hotkeys": {"toggle": {"key": 7}}})",
         R"(member "hotkeys.toggle.key" must be an object, a string or null)"},
        {R"({"hotkeys": {"toggle": {"key": {"name": ["F6"]}}}})",
         R"(member "hotkeys.toggle.key.name" must be a string or null)"},
        {R"({"hotkeys": {"right_click_hold": {"enabled": null}}})",
         R"(member "hotkeys.right_click_hold.enabled" must be true or false)"},
    };
    for (const auto& c : cases) {
        // A try block gives access to the message. An exception of another type is not caught here
        // and fails the test at that row.
        try {
            read(c.text);
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const ProfileFormatError& error) {
            EXPECT_STREQ(error.what(), c.message) << c.text;
        }
    }
}

// Of a member given twice the first stays, at every depth and inside members that are dropped
// (a second "hotkeys" whose slots repeat their names too); objects that merely follow one
// another at one depth keep their own members.
TEST(ProfileFile, AMemberGivenTwiceKeepsItsFirstValue) {
    // The second "hold" goes as a whole, F3 included, and so does the second "hotkeys" with its
    // own repeated key. The "keys" member after it must still be kept, which fails if leaving a
    // dropped object loses track of the depth.
    const auto tree = parse_profile_json(
        R"({"name": "A", "hotkeys": {"hold": {"key": "F1", "key": "F2"}, "hold": {"key": "F3"},)"
        R"( "toggle": {"key": "F4"}}, "name": "B",)"
        R"( "hotkeys": {"hold": {"key": "F5", "key": "F6"}}, "keys": [{"a": 1, "a": 2}, {"a": 3}]})");
    // Members stay in the order of their first appearance. The 3 survives because {"a": 3} is a
    // new object, although the one before it also had an "a".
    EXPECT_EQ(tree.dump(), R"({"name":"A","hotkeys":{"hold":{"key":"F1"},"toggle":{"key":"F4"}},)"
                           R"("keys":[{"a":1},{"a":3}]})");
}

TEST(ProfileNameDisplay, ControlCharactersAreEscapedAndTheRestStays) {
    struct Case {
        std::string name;
        std::string shown;
    };
    // The explicit length keeps the part after the zero byte, where a plain literal would end.
    // U+0085 is shown by its code point and not its two bytes, and a byte that is not UTF-8 is
    // shown in the same \x form. A backslash is not doubled, so the shown text cannot be turned
    // back into the name with certainty.
    const std::vector<Case> cases{
        {"Raid", "Raid"},
        {"Two\nlines", "Two\\nlines"},
        {"a\r\tb", "a\\r\\tb"},
        {"\x1b[31mred", "\\x1b[31mred"},
        {std::string("nul\0end", 7), "nul\\x00end"},
        {"del\x7f", "del\\x7f"},
        {"next\xC2\x85line", "next\\x85line"},                       // U+0085
        {"sep\xE2\x80\xA8par\xE2\x80\xA9", "sep\\u2028par\\u2029"},  // U+2028, U+2029
        {"bad\xFF", "bad\\xff"},
        {"caf\xC3\xA9 \xE6\x97\xA5 C:\\x", "caf\xC3\xA9 \xE6\x97\xA5 C:\\x"},  // é, 日, a backslash
    };
    for (const auto& c : cases)
        EXPECT_EQ(dravolin::display_profile_name(c.name), c.shown) << c.shown;
}

}  // namespace
