/*
 * Checks how a key or mouse button taken from the listeners becomes a display name, how that name
 * becomes a key again, and when a bound key matches a reported one. Values enter through
 * from_listener_key, from_mouse_button or from_name, and some then pass through to_dict and
 * from_dict before they are compared. The naming and matching rules sit in tables of cases, so a
 * changed rule usually means a changed row. The tests share only the static name tables of
 * CapturedKey and can run in any order.
 */
#include "core/captured_key.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

using dravolin::CapturedKey;
using dravolin::KeyCode;
using dravolin::ListenerButton;
using dravolin::ListenerKey;
using dravolin::SpecialKey;

namespace {

// Builds a key code with a character, a code, both or neither, because naming and matching treat
// these forms differently. code("a", 65) has both, code("1") has only the character and
// code(std::nullopt, 65) only the code.
KeyCode code(std::optional<std::string> character, std::optional<int> vk = std::nullopt) {
    return KeyCode{std::move(character), vk};
}

}  // namespace

// The sizes of both maps are compared as well as their rows. If two keys had the same name, the
// inverse would keep one of them and fall below 43, and a saved name could come back as the wrong
// key.
TEST(CapturedKeyTables, HoldTheListedRowsAndTheirInverses) {
    EXPECT_EQ(CapturedKey::KEY_NAMES.size(), 43u);
    EXPECT_EQ(CapturedKey::NAME_TO_KEY.size(), 43u);
    for (const auto& [key, name] : CapturedKey::KEY_NAMES) {
        EXPECT_EQ(CapturedKey::NAME_TO_KEY.at(name), key) << name;
    }
    EXPECT_EQ(CapturedKey::KEY_NAMES.at(SpecialKey::esc), "ESC");
    EXPECT_EQ(CapturedKey::KEY_NAMES.at(SpecialKey::cmd_r), "R-WIN");
    EXPECT_EQ(CapturedKey::KEY_NAMES.at(SpecialKey::page_down), "PGDN");
    // f13 has no row on purpose here: it shows that the table does not cover every SpecialKey.
    // Such a key still gets a name, "F13", from the fallback that the naming test below checks.
    EXPECT_FALSE(CapturedKey::KEY_NAMES.contains(SpecialKey::f13));

    // The whole map is compared, so an added or renamed button fails here even if the five lookups
    // in the inverse still succeed.
    const std::map<ListenerButton, std::string> buttons = {{ListenerButton::left, "MOUSE_LEFT"},
                                                           {ListenerButton::right, "MOUSE_RIGHT"},
                                                           {ListenerButton::middle, "MOUSE_MIDDLE"},
                                                           {ListenerButton::x1, "MOUSE_4"},
                                                           {ListenerButton::x2, "MOUSE_5"}};
    EXPECT_EQ(CapturedKey::BUTTON_NAMES, buttons);
    for (const auto& [button, name] : buttons)
        EXPECT_EQ(CapturedKey::NAME_TO_BUTTON.at(name), button);
}

TEST(CapturedKeyNaming, KeyboardKeysAreNamedByTheNamingRule) {
    struct Case {
        ListenerKey key;
        std::string name;
    };
    // The character goes before the code: code("a", 65) is named "A" and not "VK_65". The VK_ form
    // is used when there is a code without a character, as in code(std::nullopt, 186).
    const std::vector<Case> cases = {
        {SpecialKey::f6, "F6"},
        {SpecialKey::caps_lock, "CAPS"},
        {SpecialKey::shift_l, "L-SHIFT"},
        {SpecialKey::page_up, "PGUP"},
        {SpecialKey::alt_gr, "ALT_GR"},  // outside the table: symbolic name
        {SpecialKey::media_next, "MEDIA_NEXT"},
        {SpecialKey::f13, "F13"},
        {code("a", 65), "A"},
        {code("1"), "1"},
        // The upper case only where the name rebuilds the same key: "SS" would not.
        {code("\u00DF", 219), "\u00DF"},
        {code("\u03C2", 87), "\u03C2"},  // final sigma: "\u03A3" would come back as plain sigma
        {code("\u0131"), "\u0131"},      // dotless i: "I" would come back as "i"
        {code("\u00E9"), "\u00C9"},
        {code("\u0434"), "\u0414"},  // Cyrillic
        {code(std::nullopt, 186), "VK_186"},
        {code(std::nullopt, 0), "<unknown>"},  // 0 is no code: the listener's text form
        {code(std::nullopt), "<unknown>"},
        {ListenerButton::left, "Button.left"},  // not a keyboard key: its text form
    };
    for (const auto& c : cases) {
        CapturedKey captured = CapturedKey::from_listener_key(c.key);
        EXPECT_EQ(captured.name, c.name) << dravolin::describe(c.key);
        // A button passed through from_listener_key is not treated as a mouse key: it gets its
        // text form and is_mouse stays false. Buttons have to come in through from_mouse_button to
        // get the MOUSE_ names.
        EXPECT_FALSE(captured.is_mouse);
        EXPECT_EQ(captured.key, std::optional<ListenerKey>(c.key)) << "keeps character and code";
    }
}

// A captured key saved by its name and loaded again is the same key, also for characters whose
// upper case differs in length or lowers to another character.
TEST(CapturedKeyNaming, EveryCapturedCharacterRebuildsFromItsName) {
    for (const char* character : {"a", "\u00DF", "\u03C2", "\u0131", "\u0436", "\u00E9", "7"}) {
        // Each character is captured together with a code, which the saved form does not carry.
        // The rebuilt key therefore has to match the press by its character alone.
        KeyCode pressed = code(character, 0xDB);
        CapturedKey captured = CapturedKey::from_listener_key(pressed);
        auto rebuilt = CapturedKey::from_dict(captured.to_dict());
        ASSERT_TRUE(rebuilt) << captured.name;
        // Equality looks at the name and the kind, so it would hold even if the rebuilt key stood
        // for another character. The matches() check after it is what proves that the binding
        // still works.
        EXPECT_EQ(*rebuilt, captured);
        EXPECT_TRUE(rebuilt->matches(pressed)) << captured.name;
    }
}

TEST(CapturedKeyNaming, MouseButtonsAreNamedFromTheTable) {
    const std::vector<std::pair<ListenerButton, std::string>> cases = {
        {ListenerButton::left, "MOUSE_LEFT"},
        {ListenerButton::right, "MOUSE_RIGHT"},
        {ListenerButton::middle, "MOUSE_MIDDLE"},
        {ListenerButton::x1, "MOUSE_4"},
        {ListenerButton::x2, "MOUSE_5"}};
    for (const auto& [button, name] : cases) {
        CapturedKey captured = CapturedKey::from_mouse_button(button);
        EXPECT_EQ(captured.name, name);
        EXPECT_TRUE(captured.is_mouse);
        EXPECT_EQ(captured.key, std::optional<ListenerKey>(button));
    }
}

TEST(CapturedKeyFromName, RebuildsKnownNamesAndRejectsTheRest) {
    struct Case {
        std::string input;
        std::optional<ListenerKey> key;  // nullopt: the name is not recognised
        std::string name;
        bool is_mouse;
    };
    // Known names are accepted in any case and come back in their table spelling: "l-shift" gives
    // "L-SHIFT". After the VK_ prefix, a whole number that fits an int is needed, with a sign and
    // spaces allowed. "vk_ +186 " gives code 186, and its name keeps the spaces, while
    // "VK_99999999999" is too large and is rejected.
    const std::vector<Case> cases = {
        {"", std::nullopt, "", false},
        {"\u2014", code("\u2014"), "\u2014", false},  // a character like any other
        {"f6", SpecialKey::f6, "F6", false},
        {"F6", SpecialKey::f6, "F6", false},
        {"Esc", SpecialKey::esc, "ESC", false},
        {"l-shift", SpecialKey::shift_l, "L-SHIFT", false},
        {"mouse_left", ListenerButton::left, "MOUSE_LEFT", true},
        {"MOUSE_5", ListenerButton::x2, "MOUSE_5", true},
        {"a", code("a"), "A", false},
        {"A", code("a"), "A", false},
        {"\u00C4", code("\u00E4"), "\u00C4", false},
        {"\u00DF", code("\u00DF"), "\u00DF", false},  // "SS" would not name it again
        {"\u03A3", code("\u03C3"), "\u03A3", false},
        {"VK_65", code(std::nullopt, 65), "VK_65", false},
        {"vk_ +186 ", code(std::nullopt, 186), "VK_ +186 ", false},
        {"VK_-5", code(std::nullopt, -5), "VK_-5", false},
        {"VK_abc", std::nullopt, "", false},
        {"VK_", std::nullopt, "", false},
        {"VK_99999999999", std::nullopt, "", false},
        {"spacebar", std::nullopt, "", false},  // the engine's alias is no display name
        {"ALT_GR", std::nullopt, "", false},    // fallback names are not rebuilt
        {"MOUSE_X1", std::nullopt, "", false},
        {"<unknown>", std::nullopt, "", false},
        {"SS", std::nullopt, "", false},
    };
    for (const auto& c : cases) {
        auto rebuilt = CapturedKey::from_name(c.input);
        // A wrong accept or reject ends the test here, before the result is dereferenced. Rows
        // that are rejected as expected have nothing more to compare and are skipped.
        ASSERT_EQ(rebuilt.has_value(), c.key.has_value()) << "'" << c.input << "'";
        if (!rebuilt) continue;
        EXPECT_EQ(rebuilt->key, c.key) << c.input;
        EXPECT_EQ(rebuilt->name, c.name) << c.input;
        EXPECT_EQ(rebuilt->is_mouse, c.is_mouse) << c.input;
    }
}

TEST(CapturedKeyMatches, ComparesByIdentityCharacterOrCode) {
    struct Case {
        std::string bound;  // a display name, rebuilt with from_name
        ListenerKey reported;
        bool matches;
    };
    // A binding made from a name has either a character or a code, never both. "A" therefore
    // cannot match a report that has only code 65, although "VK_65" matches that same report.
    const std::vector<Case> cases = {
        {"F6", SpecialKey::f6, true},
        {"F6", SpecialKey::f7, false},
        {"F6", code(std::nullopt, 0x75), false},  // never a key code, even with F6's code
        {"A", code("a", 65), true},
        {"A", code("A", 65), true},  // with Shift
        {"A", code("b", 66), false},
        {"A", code(std::nullopt, 65), false},  // a character only against a code only
        {"\u00C9", code("\u00E9"), true},
        {"VK_65", code("q", 65), true},  // a code only matches any character
        {"VK_65", code(std::nullopt, 65), true},
        {"VK_65", code("a", 66), false},
        {"VK_0", code(std::nullopt, 0), false},  // 0 is no code
        {"MOUSE_LEFT", ListenerButton::left, true},
        {"MOUSE_LEFT", ListenerButton::right, false},
        {"MOUSE_LEFT", SpecialKey::f6, false},
        {"ENTER", ListenerButton::left, false},
    };
    for (const auto& c : cases) {
        auto bound = CapturedKey::from_name(c.bound);
        // Each bound name must be one that from_name accepts. A misspelt row stops the test here
        // instead of passing as a key that matches nothing.
        ASSERT_TRUE(bound) << c.bound;
        EXPECT_EQ(bound->matches(c.reported), c.matches)
            << c.bound << " vs " << dravolin::describe(c.reported);
    }
}

TEST(CapturedKeyMatches, CharactersDecideBeforeCodesAndAbsentKeysNeverMatch) {
    // This key has both a character and a code, which no binding rebuilt from a name has. It shows
    // the order of the two checks: code 65 does not rescue a report whose character is "q".
    CapturedKey captured = CapturedKey::from_listener_key(code("a", 65));
    EXPECT_TRUE(captured.matches(code("A", 81)));   // same character, other code
    EXPECT_FALSE(captured.matches(code("q", 65)));  // same code, other character
    // The name takes no part in matching. A value called "F6" without a key stays silent when F6
    // is pressed.
    EXPECT_FALSE((CapturedKey{std::nullopt, "F6", false}).matches(SpecialKey::f6));
}

TEST(CapturedKeyDict, RoundTripsEveryRecognisedName) {
    for (const char* name : {"F6", "ESC", "R-WIN", "SPACE", "A", "7", "VK_65", "\u00C9",
                             "MOUSE_LEFT", "MOUSE_MIDDLE", "MOUSE_5"}) {
        auto key = CapturedKey::from_name(name);
        ASSERT_TRUE(key) << name;
        auto dict = key->to_dict();
        // The exact text fixes the order of the members, name before is_mouse. A json type that
        // sorts its members would write is_mouse first.
        EXPECT_EQ(dict.dump(), std::string("{\"name\":\"") + key->name +
                                   "\",\"is_mouse\":" + (key->is_mouse ? "true" : "false") + "}");
        auto back = CapturedKey::from_dict(dict);
        ASSERT_TRUE(back) << name;
        EXPECT_EQ(*back, *key) << name;
        EXPECT_EQ(back->is_mouse, key->is_mouse) << name;
    }
}

TEST(CapturedKeyDict, ReadsTheNameOnly) {
    using nlohmann::ordered_json;
    // Unusable input has to give an empty result and not an exception: null, a missing or empty
    // name, a name that is a number, a bare string in place of the map, and a name that is not
    // recognised.
    const std::vector<ordered_json> nothing = {
        ordered_json(),
        ordered_json::object(),
        ordered_json{{"name", ""}},
        ordered_json{{"is_mouse", true}},
        ordered_json{{"name", 5}},
        ordered_json("F6"),
        ordered_json{{"name", "spacebar"}},
    };
    for (const auto& dict : nothing) EXPECT_FALSE(CapturedKey::from_dict(dict)) << dict.dump();

    // The kind follows from the name, whatever "is_mouse" says.
    auto button =
        CapturedKey::from_dict(ordered_json{{"name", "mouse_right"}, {"is_mouse", false}});
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->is_mouse);
    EXPECT_EQ(button->name, "MOUSE_RIGHT");
}

TEST(CapturedKeyValue, EqualityAndHashIgnoreTheIdentity) {
    // The captured key has character "a" and code 65, the rebuilt one only the character. Both are
    // named "A" and are not mouse keys, so they are equal and must also hash alike to work as one
    // key in a hashed container.
    CapturedKey captured = CapturedKey::from_listener_key(code("a", 65));
    CapturedKey rebuilt = *CapturedKey::from_name("a");
    EXPECT_EQ(captured, rebuilt);
    EXPECT_EQ(std::hash<CapturedKey>{}(captured), std::hash<CapturedKey>{}(rebuilt));
    // The kind is part of the value: the same name as a mouse button and as a keyboard key are two
    // different keys.
    EXPECT_NE((CapturedKey{std::nullopt, "X", true}), (CapturedKey{std::nullopt, "X", false}));
    EXPECT_NE(*CapturedKey::from_name("F6"), *CapturedKey::from_name("F7"));

    EXPECT_EQ(captured.to_string(), "A");
    EXPECT_EQ(captured.repr(), "CapturedKey(A, is_mouse=False)");
    EXPECT_EQ(CapturedKey::from_mouse_button(ListenerButton::x1).repr(),
              "CapturedKey(MOUSE_4, is_mouse=True)");
}
