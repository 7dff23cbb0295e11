#include "core/keys/key.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/keys/listed_key.hpp"
#include "core/text/unicode_text.hpp"

using namespace dravolin;

namespace {

// The key a listener reports for the code that presses `key`, where that is another key: the
// sided twin of an unsided modifier sharing its code, and on Windows Alt Gr's right Alt.
const std::map<SpecialKey, SpecialKey> KEYSYM_TWINS = {
    {SpecialKey::shift, SpecialKey::shift_l},
    {SpecialKey::ctrl, SpecialKey::ctrl_l},
    {SpecialKey::alt, SpecialKey::alt_l},
    {SpecialKey::cmd, SpecialKey::cmd_l},
};
const std::map<SpecialKey, SpecialKey> VIRTUAL_KEY_TWINS = {
    {SpecialKey::cmd, SpecialKey::cmd_l},
    {SpecialKey::alt_gr, SpecialKey::alt_r},
};

SpecialKey twin_of(SpecialKey key, const std::map<SpecialKey, SpecialKey>& twins) {
    auto it = twins.find(key);
    return it != twins.end() ? it->second : key;
}

std::optional<SpecialKey> special_of(const Key& key) {
    const auto* special = std::get_if<SpecialKey>(&key.value());
    return special != nullptr ? std::optional(*special) : std::nullopt;
}

}  // namespace

// Every special key: each of its names, in any case and with blanks around, is that key; the
// key goes by its canonical name; what a listener reports is shown under the display name and,
// where that name is stored, rebuilt from it; each platform code reports the key back.
TEST(KeyTable, EverySpecialKeyRoundTripsThroughItsNamesAndCodes) {
    ASSERT_EQ(special_key_rows().size(), static_cast<std::size_t>(SPECIAL_KEY_COUNT));
    for (const SpecialKeyRow& row : special_key_rows()) {
        const SpecialKey key = row.key;
        SCOPED_TRACE(std::string(row.symbolic));
        std::vector<std::string> names = {display_name(key), canonical_name(key),
                                          std::string(row.symbolic)};
        if (!row.alias.empty()) names.emplace_back(row.alias);
        for (const std::string& name : names) {
            SCOPED_TRACE(name);
            EXPECT_EQ(special_of(Key::parse_key(" " + name + "\t")), key);
            EXPECT_EQ(special_of(Key::parse_action(to_upper_unicode(name))), key);
        }
        EXPECT_EQ(Key::parse_key(display_name(key)).name(), canonical_name(key));

        const Key captured = Key::from_report(key);
        EXPECT_EQ(captured.display_name(), display_name(key));
        // Every name a capture writes binds its key again, those outside the display names
        // ("F13", "ALT_GR", "MEDIA_NEXT") too.
        auto rebuilt = Key::parse_display_name(captured.display_name());
        ASSERT_TRUE(rebuilt.has_value());
        EXPECT_TRUE(rebuilt->matches(key));
        EXPECT_EQ(*rebuilt, captured);

        EXPECT_EQ(special_key_for_keysym(row.keysym), twin_of(key, KEYSYM_TWINS));
        EXPECT_EQ(special_key_for_virtual_key(row.virtual_key), twin_of(key, VIRTUAL_KEY_TWINS));
    }
}

TEST(KeyTable, EveryButtonRoundTripsThroughItsNames) {
    for (const ButtonRow& row : button_rows()) {
        SCOPED_TRACE(std::string(row.display));
        const Key button = Key::button(row.button);
        EXPECT_EQ(button.press_name(), row.press_name);
        EXPECT_EQ(button.name(), row.canonical);
        EXPECT_TRUE(button.is_click());
        EXPECT_EQ(Key::parse_action(row.display), button);
        EXPECT_EQ(Key::parse_action(row.canonical), button);
        EXPECT_EQ(Key::parse_action(row.press_name).is_click(),
                  row.press_name.starts_with("mouse_"))
            << "\"left\" alone is the arrow key";
        if (button.has_button_name()) {
            EXPECT_NE(Key::parse_key(row.press_name).name(), button.name()) << "one name per key";
        }

        const Key captured = Key::button(row.button);
        EXPECT_EQ(captured.display_name(), row.display);
        auto rebuilt = Key::parse_display_name(captured.display_name());
        ASSERT_TRUE(rebuilt.has_value());
        EXPECT_TRUE(rebuilt->matches(row.button));
    }
}

TEST(KeyParse, NamesBecomeTheirKindOfKey) {
    struct Case {
        const char* name;
        Key::Value action;      // as an engine action
        Key::Value key;         // as a key name
        std::string canonical;  // what the backends call it
    };
    const Case cases[] = {
        {"A", CharacterKey{U'a'}, CharacterKey{U'a'}, "a"},
        {" \u00C9 ", CharacterKey{U'\u00E9'}, CharacterKey{U'\u00E9'}, "\u00E9"},
        {"VK_186", VirtualKeyCode{186}, VirtualKeyCode{186}, "vk_186"},
        {"vk_254", VirtualKeyCode{254}, VirtualKeyCode{254}, "vk_254"},
        {"vk_0", PlatformKeyName{"vk_0"}, PlatformKeyName{"vk_0"}, "vk_0"},
        {"vk_255", PlatformKeyName{"vk_255"}, PlatformKeyName{"vk_255"}, "vk_255"},
        {"KP_Enter", PlatformKeyName{"kp_enter"}, PlatformKeyName{"kp_enter"}, "kp_enter"},
        {"Left Click", MouseButton::left, PlatformKeyName{"left click"}, "left"},
        {"mouse_right", MouseButton::right, PlatformKeyName{"mouse_right"}, "right"},
        {"MOUSE_4", MouseButton::x1, MouseButton::x1, "mouse_4"},
        {"Return", SpecialKey::enter, SpecialKey::enter, "enter"},
        {"caps_lock", SpecialKey::caps_lock, SpecialKey::caps_lock, "caps"},
        {"  ", PlatformKeyName{""}, PlatformKeyName{""}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Key action = Key::parse_action(c.name);
        EXPECT_EQ(action.value(), c.action);
        EXPECT_EQ(Key::parse_key(c.name).value(), c.key);
        EXPECT_EQ(action.press_name(), c.canonical);
        EXPECT_EQ(action.is_blank(), c.canonical.empty());
    }
    EXPECT_EQ(Key::parse_button("middle"), Key::button(MouseButton::middle));
    EXPECT_FALSE(Key::parse_button("mouse_4").has_value()) << "buttons by their button names only";
    EXPECT_FALSE(Key::parse_button("mouse_left").has_value());
}

// A listed key keeps its text as written and carries the key that text presses; a captured one
// is written as the key list names it and stays the key captured, down to its report's code.
TEST(ListedKey, KeepsTheTextWrittenAndTheKeyItPresses) {
    struct Case {
        ListedKey listed;
        std::string text;
        Key key;
    };
    const KeyCode q_report{"q", 81};
    const std::vector<Case> cases = {
        {ListedKey::parse(" Space "), " Space ", Key::parse_key("space")},
        {ListedKey::parse("Left Click"), "Left Click", Key::button(MouseButton::left)},
        {ListedKey::parse("ctrl+a"), "ctrl+a", Key::parse_action("ctrl+a")},
        {ListedKey::captured(Key::from_report(SpecialKey::f6)), "f6", Key::parse_key("f6")},
        {ListedKey::captured(Key::button(MouseButton::x1)), "mouse_4",
         Key::button(MouseButton::x1)},
        {ListedKey::captured(Key::from_report(q_report)), "q", Key::parse_key("q")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.listed.text, c.text);
        EXPECT_EQ(c.listed.key, c.key) << c.text;
    }
    // The captured key still matches a report that carries only the code it was captured from.
    EXPECT_TRUE(cases.back().listed.key.matches(KeyCode{std::nullopt, 81}));
    EXPECT_EQ(listed_texts(parse_listed_keys({"F6", "a"})), (std::vector<std::string>{"F6", "a"}));
}
