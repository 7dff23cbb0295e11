#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/input/hotkey_capture_manager.hpp"
#include "core/keys/key.hpp"
#include "core/platform/fake/fake_listeners.hpp"

using dravolin::HotkeyCaptureManager;
using dravolin::HotkeySlot;
using dravolin::Key;
using dravolin::KeyCode;
using dravolin::ListenerKey;
using dravolin::MouseButton;
using dravolin::SpecialKey;
using nlohmann::ordered_json;

namespace {

KeyCode code(std::optional<std::string> character, std::optional<int> vk = std::nullopt) {
    return KeyCode{std::move(character), vk};
}

std::size_t displayed_specials() {
    std::size_t count = 0;
    for (const auto& row : dravolin::special_key_rows()) count += row.display.empty() ? 0 : 1;
    return count;
}

// A hotkey manager on fakes, for the hotkeys' stored form.
struct Stored {
    dravolin::FakeListeners fakes;
    HotkeyCaptureManager manager{fakes.factory()};

    // The toggle's key once the entry {"key": dict} is loaded into an empty slot.
    std::optional<Key> load(const ordered_json& dict) {
        manager.set_hotkey(HotkeySlot::toggle, std::nullopt);
        manager.set_config(ordered_json{{"toggle", {{"key", dict}}}});
        return manager.get_hotkey(HotkeySlot::toggle);
    }
    ordered_json saved(const Key& key) {
        manager.set_hotkey(HotkeySlot::toggle, key);
        return manager.get_config()["toggle"]["key"];
    }
};

}  // namespace

TEST(KeyDisplayTables, HoldTheListedRows) {
    EXPECT_EQ(displayed_specials(), 43u);
    EXPECT_EQ(Key::from_report(SpecialKey::esc).display_name(), "ESC");
    EXPECT_EQ(Key::from_report(SpecialKey::cmd_r).display_name(), "R-WIN");
    EXPECT_EQ(Key::from_report(SpecialKey::page_down).display_name(), "PGDN");
    EXPECT_TRUE(dravolin::row_of(SpecialKey::f13).display.empty());

    const std::vector<std::pair<MouseButton, std::string>> buttons = {
        {MouseButton::left, "MOUSE_LEFT"},
        {MouseButton::right, "MOUSE_RIGHT"},
        {MouseButton::middle, "MOUSE_MIDDLE"},
        {MouseButton::x1, "MOUSE_4"},
        {MouseButton::x2, "MOUSE_5"}};
    for (const auto& [button, name] : buttons) {
        EXPECT_EQ(Key::button(button).display_name(), name);
        EXPECT_EQ(Key::parse_display_name(name), Key::button(button));
    }
}

TEST(KeyDisplayNaming, KeyboardKeysAreNamedByTheNamingRule) {
    struct Case {
        ListenerKey key;
        std::string name;
    };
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
        {MouseButton::left, "MOUSE_LEFT"},  // a button report is the button
    };
    for (const auto& c : cases) {
        Key captured = Key::from_report(c.key);
        EXPECT_EQ(captured.display_name(), c.name) << dravolin::describe(c.key);
        EXPECT_EQ(captured.is_click(), std::holds_alternative<MouseButton>(c.key));
        if (c.name != "<unknown>") {
            EXPECT_TRUE(captured.matches(c.key)) << "keeps character and code";
        }
    }
}

// A captured key saved by its name and loaded again is the same key, also for characters whose
// upper case differs in length or lowers to another character.
TEST(KeyDisplayNaming, EveryCapturedCharacterRebuildsFromItsName) {
    Stored stored;
    for (const char* character : {"a", "\u00DF", "\u03C2", "\u0131", "\u0436", "\u00E9", "7"}) {
        KeyCode pressed = code(character, 0xDB);
        Key captured = Key::from_report(pressed);
        auto rebuilt = stored.load(stored.saved(captured));
        ASSERT_TRUE(rebuilt) << captured.display_name();
        EXPECT_EQ(*rebuilt, captured);
        EXPECT_TRUE(rebuilt->matches(pressed)) << captured.display_name();
    }
}

TEST(KeyDisplayNaming, MouseButtonsAreNamedFromTheTable) {
    const std::vector<std::pair<MouseButton, std::string>> cases = {
        {MouseButton::left, "MOUSE_LEFT"},
        {MouseButton::right, "MOUSE_RIGHT"},
        {MouseButton::middle, "MOUSE_MIDDLE"},
        {MouseButton::x1, "MOUSE_4"},
        {MouseButton::x2, "MOUSE_5"}};
    for (const auto& [button, name] : cases) {
        Key captured = Key::button(button);
        EXPECT_EQ(captured.display_name(), name);
        EXPECT_TRUE(captured.is_click());
        EXPECT_TRUE(captured.matches(button));
    }
}

TEST(KeyParseDisplayName, RebuildsEveryNameACaptureWritesAndRejectsTheRest) {
    struct Case {
        std::string input;
        std::optional<Key::Value> key;  // nullopt: the name is not recognised
        std::string name;
    };
    const std::vector<Case> cases = {
        {"", std::nullopt, ""},
        {"\u2014", dravolin::CharacterKey{U'\u2014'}, "\u2014"},  // a character like any other
        {"f6", SpecialKey::f6, "F6"},
        {"F6", SpecialKey::f6, "F6"},
        {"Esc", SpecialKey::esc, "ESC"},
        {"l-shift", SpecialKey::shift_l, "L-SHIFT"},
        {"mouse_left", MouseButton::left, "MOUSE_LEFT"},
        {"MOUSE_5", MouseButton::x2, "MOUSE_5"},
        {"a", dravolin::CharacterKey{U'a'}, "A"},
        {"A", dravolin::CharacterKey{U'a'}, "A"},
        {"\u00C4", dravolin::CharacterKey{U'\u00E4'}, "\u00C4"},
        {"\u00DF", dravolin::CharacterKey{U'\u00DF'}, "\u00DF"},  // "SS" would not name it again
        {"\u03A3", dravolin::CharacterKey{U'\u03C3'}, "\u03A3"},
        {"VK_65", dravolin::VirtualKeyCode{65}, "VK_65"},
        {"vk_ +186 ", dravolin::VirtualKeyCode{186}, "VK_186"},
        {"VK_-5", std::nullopt, ""},  // no key has that code
        {"VK_abc", std::nullopt, ""},
        {"VK_", std::nullopt, ""},
        {"VK_99999999999", std::nullopt, ""},
        {"spacebar", std::nullopt, ""},  // the engine's alias is no display name
        // The names a capture writes outside the display table bind their keys.
        {"ALT_GR", SpecialKey::alt_gr, "ALT_GR"},
        {"f13", SpecialKey::f13, "F13"},
        {"F24", SpecialKey::f24, "F24"},
        {"PRINT_SCREEN", SpecialKey::print_screen, "PRINT_SCREEN"},
        {"media_play_pause", SpecialKey::media_play_pause, "MEDIA_PLAY_PAUSE"},
        {"MOUSE_X1", std::nullopt, ""},
        {"<unknown>", std::nullopt, ""},
        {"SS", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        auto rebuilt = Key::parse_display_name(c.input);
        ASSERT_EQ(rebuilt.has_value(), c.key.has_value()) << "'" << c.input << "'";
        if (!rebuilt) continue;
        EXPECT_EQ(rebuilt->value(), *c.key) << c.input;
        EXPECT_EQ(rebuilt->display_name(), c.name) << c.input;
        EXPECT_EQ(rebuilt->is_click(), std::holds_alternative<MouseButton>(*c.key)) << c.input;
    }
}

TEST(KeyMatches, ComparesByIdentityCharacterOrCode) {
    struct Case {
        std::string bound;  // a display name
        ListenerKey reported;
        bool matches;
    };
    const std::vector<Case> cases = {
        {"F6", SpecialKey::f6, true},
        {"F6", SpecialKey::f7, false},
        {"F6", code(std::nullopt, 0x75), false},  // never a key code, even with F6's code
        {"F13", SpecialKey::f13, true},
        {"A", code("a", 65), true},
        {"A", code("A", 65), true},  // with Shift
        {"A", code("b", 66), false},
        {"A", code(std::nullopt, 65), false},  // a character only against a code only
        {"\u00C9", code("\u00E9"), true},
        {"VK_65", code("q", 65), true},  // a code only matches any character
        {"VK_65", code(std::nullopt, 65), true},
        {"VK_65", code("a", 66), false},
        {"MOUSE_LEFT", MouseButton::left, true},
        {"MOUSE_LEFT", MouseButton::right, false},
        {"MOUSE_LEFT", SpecialKey::f6, false},
        {"LEFT", MouseButton::left, false},  // the arrow is not the button
        {"ENTER", MouseButton::left, false},
        {"WHEEL_UP", dravolin::MouseWheel::up, true},
        {"WHEEL_UP", dravolin::MouseWheel::down, false},
        {"WHEEL_UP", SpecialKey::up, false},
        // A report names one key: whether the modifiers are held is the caller's to know.
        {"CTRL+A", code("a", 65), false},
        {"CTRL+F6", SpecialKey::f6, false},
    };
    for (const auto& c : cases) {
        auto bound = Key::parse_display_name(c.bound);
        ASSERT_TRUE(bound) << c.bound;
        EXPECT_EQ(bound->matches(c.reported), c.matches)
            << c.bound << " vs " << dravolin::describe(c.reported);
    }
}

TEST(KeyMatches, CharactersDecideBeforeCodesAndUnknownKeysNeverMatch) {
    Key captured = Key::from_report(code("a", 65));
    EXPECT_TRUE(captured.matches(code("A", 81)));   // same character, other code
    EXPECT_FALSE(captured.matches(code("q", 65)));  // same code, other character
    EXPECT_TRUE(captured.matches(code(std::nullopt, 65))) << "no character: the captured code";
    EXPECT_FALSE(Key::from_report(code(std::nullopt)).matches(code(std::nullopt)));
}

TEST(KeyStoredForm, RoundTripsEveryRecognisedName) {
    Stored stored;
    for (const char* name : {"F6", "ESC", "R-WIN", "SPACE", "A", "7", "VK_65", "\u00C9",
                             "MOUSE_LEFT", "MOUSE_MIDDLE", "MOUSE_5", "F13", "ALT_GR", "WHEEL_DOWN",
                             "CTRL+SHIFT+F5", "L-ALT+A", "CTRL+MOUSE_LEFT", "SHIFT+WHEEL_UP"}) {
        auto key = Key::parse_display_name(name);
        ASSERT_TRUE(key) << name;
        auto dict = stored.saved(*key);
        EXPECT_EQ(dict.dump(), std::string("{\"name\":\"") + key->display_name() +
                                   "\",\"is_mouse\":" + (key->is_click() ? "true" : "false") + "}");
        auto back = stored.load(dict);
        ASSERT_TRUE(back) << name;
        EXPECT_EQ(*back, *key) << name;
    }
}

TEST(KeyStoredForm, ReadsTheNameOnly) {
    const std::vector<ordered_json> nothing = {
        ordered_json(),
        ordered_json::object(),
        ordered_json{{"name", ""}},
        ordered_json{{"is_mouse", true}},
        ordered_json{{"name", 5}},
        ordered_json("F6"),
        ordered_json{{"name", "spacebar"}},
    };
    Stored stored;
    for (const auto& dict : nothing) EXPECT_FALSE(stored.load(dict)) << dict.dump();

    // The kind follows from the name, whatever "is_mouse" says.
    auto button = stored.load(ordered_json{{"name", "mouse_right"}, {"is_mouse", false}});
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->is_click());
    EXPECT_EQ(button->display_name(), "MOUSE_RIGHT");
}

TEST(KeyValue, EqualityIsTheKeyItself) {
    Key captured = Key::from_report(code("a", 65));
    Key rebuilt = *Key::parse_display_name("a");
    EXPECT_EQ(captured, rebuilt);
    EXPECT_NE(*Key::parse_display_name("F6"), *Key::parse_display_name("F7"));
    EXPECT_NE(*Key::parse_display_name("LEFT"), *Key::parse_display_name("MOUSE_LEFT"));
    EXPECT_EQ(captured.display_name(), "A");
}
