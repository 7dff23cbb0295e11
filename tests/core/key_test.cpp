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

// Modifiers joined to one other key by "+" are a chord, named as written and rebuilt from the
// name a capture stores; anything else with a "+" stays one name, which no backend presses.
TEST(KeyChord, ModifiersAndOneKeyMakeAChordNamedInWrittenOrder) {
    struct Case {
        const char* written;
        std::string name;     // canonical
        std::string display;  // as a hotkey slot stores it
        std::vector<std::string> parts;
        bool is_click;
    };
    const Case cases[] = {
        {"Ctrl + A", "ctrl+a", "CTRL+A", {"ctrl", "a"}, false},
        {"shift+1", "shift+1", "SHIFT+1", {"shift", "1"}, false},
        {"ctrl+shift+f5", "ctrl+shift+f5", "CTRL+SHIFT+F5", {"ctrl", "shift", "f5"}, false},
        {"SHIFT+CTRL+F5", "shift+ctrl+f5", "SHIFT+CTRL+F5", {"shift", "ctrl", "f5"}, false},
        {"control+a", "ctrl+a", "CTRL+A", {"ctrl", "a"}, false},
        {"r-ctrl+shift_l+Tab",
         "r-ctrl+l-shift+tab",
         "R-CTRL+L-SHIFT+TAB",
         {"r-ctrl", "l-shift", "tab"},
         false},
        {"win+d", "win+d", "WIN+D", {"win", "d"}, false},
        {"alt++", "alt++", "ALT++", {"alt", "+"}, false},
        {"ctrl+vk_65", "ctrl+vk_65", "CTRL+VK_65", {"ctrl", "vk_65"}, false},
        {"ctrl+mouse_left", "ctrl+mouse_left", "CTRL+MOUSE_LEFT", {"ctrl", "left"}, true},
        {"Shift+Left Click", "shift+mouse_left", "SHIFT+MOUSE_LEFT", {"shift", "left"}, true},
        {"alt+mouse_4", "alt+mouse_4", "ALT+MOUSE_4", {"alt", "mouse_4"}, true},
        {"ctrl+wheel_up", "ctrl+wheel_up", "CTRL+WHEEL_UP", {"ctrl", "wheel_up"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        const Key key = Key::parse_key(c.written);
        EXPECT_EQ(Key::parse_action(c.written), key);
        EXPECT_EQ(key.name(), c.name);
        EXPECT_EQ(key.press_name(), c.name);
        EXPECT_EQ(key.display_name(), c.display);
        EXPECT_EQ(key.is_click(), c.is_click) << "a click lands under the pointer";
        EXPECT_FALSE(key.has_button_name());
        std::vector<std::string> parts;
        for (const Key& part : key.parts()) parts.push_back(part.press_name());
        EXPECT_EQ(parts, c.parts);
        EXPECT_EQ(Key::parse_display_name(c.display), key);
        EXPECT_EQ(Key::parse_display_name(c.name), key) << "any case";
        EXPECT_EQ(Key::parse_key(c.name), key);
    }
    EXPECT_NE(Key::parse_key("ctrl+shift+a"), Key::parse_key("shift+ctrl+a")) << "order is kept";
    EXPECT_NE(Key::parse_key("ctrl+a"), Key::parse_key("a"));
}

TEST(KeyChord, AnythingElseWithAPlusIsOneName) {
    const std::pair<const char*, Key::Value> cases[] = {
        {"+", CharacterKey{U'+'}},
        {"a+", PlatformKeyName{"a+"}},
        {"+a", PlatformKeyName{"+a"}},
        {"ctrl+", PlatformKeyName{"ctrl+"}},
        {"ctrl+foo", PlatformKeyName{"ctrl+foo"}},            // an unknown base
        {"ctrl+kp_enter", PlatformKeyName{"ctrl+kp_enter"}},  // known to X, not to the tables
        {"a+b", PlatformKeyName{"a+b"}},                      // no modifier before the key
        {"ctrl+shift", PlatformKeyName{"ctrl+shift"}},        // no key to press with them
        {"ctrl+ctrl+a", PlatformKeyName{"ctrl+ctrl+a"}},      // a modifier twice
        {"alt_gr+a", PlatformKeyName{"alt_gr+a"}},            // Alt Gr types, it is no modifier
        {"ctrl+a+b", PlatformKeyName{"ctrl+a+b"}},
    };
    for (const auto& [written, value] : cases) {
        SCOPED_TRACE(written);
        EXPECT_EQ(Key::parse_key(written).value(), value);
        EXPECT_EQ(Key::parse_action(written).value(), value);
    }
    EXPECT_FALSE(Key::parse_display_name("CTRL+FOO").has_value());
    EXPECT_FALSE(Key::parse_display_name("CTRL+").has_value());
    EXPECT_FALSE(Key::parse_display_name("CTRL+SHIFT").has_value());
}

TEST(KeyWheel, EachNotchHasItsNamesAndMatchesItsReportOnly) {
    const std::pair<MouseWheel, std::string> wheels[] = {{MouseWheel::up, "wheel_up"},
                                                         {MouseWheel::down, "wheel_down"},
                                                         {MouseWheel::left, "wheel_left"},
                                                         {MouseWheel::right, "wheel_right"}};
    for (const auto& [wheel, name] : wheels) {
        SCOPED_TRACE(name);
        const Key key = Key::wheel(wheel);
        EXPECT_EQ(key.name(), name);
        EXPECT_EQ(key.press_name(), name);
        EXPECT_EQ(key.display_name(), to_upper_unicode(name));
        EXPECT_EQ(Key::parse_key(" " + to_upper_unicode(name)), key);
        EXPECT_EQ(Key::parse_action(name), key);
        EXPECT_EQ(Key::parse_display_name(key.display_name()), key);
        EXPECT_EQ(Key::from_report(wheel), key);
        EXPECT_TRUE(key.is_click()) << "it turns whatever is under the pointer";
        EXPECT_TRUE(key.is_wheel());
        EXPECT_FALSE(key.has_button_name());
        for (const auto& [other, other_name] : wheels) {
            EXPECT_EQ(key.matches(other), other == wheel) << other_name;
        }
        EXPECT_FALSE(key.matches(MouseButton::middle));
        EXPECT_EQ(describe(wheel), "Wheel." + name.substr(6));
    }
}

// A chord's unsided modifier is held by either side; a sided one by that side only.
TEST(KeyChord, AModifierIsCoveredByItsSidesWhenUnsided) {
    using enum SpecialKey;
    EXPECT_TRUE(modifier_covers(ctrl, ctrl_l));
    EXPECT_TRUE(modifier_covers(ctrl, ctrl_r));
    EXPECT_TRUE(modifier_covers(ctrl_l, ctrl_l));
    EXPECT_FALSE(modifier_covers(ctrl_l, ctrl_r));
    EXPECT_TRUE(modifier_covers(ctrl_l, ctrl)) << "a platform that reports no side";
    EXPECT_FALSE(modifier_covers(ctrl, shift_l));
    EXPECT_FALSE(modifier_covers(cmd, alt_l));
    for (SpecialKey key : {shift_r, ctrl_l, alt_r, cmd_l}) EXPECT_TRUE(is_modifier(key));
    for (SpecialKey key : {alt_gr, caps_lock, f1}) EXPECT_FALSE(is_modifier(key));
    EXPECT_EQ(unsided_modifier(shift_r), shift);
    EXPECT_EQ(unsided_modifier(f1), f1);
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
