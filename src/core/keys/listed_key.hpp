#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/keys/key.hpp"

namespace dravolin {

// A key as the key list holds it: the text written (shown on its tag and saved in a profile, as
// it was written) and the key that text presses, parsed once where the text came in (a profile
// file, the key entry) or taken as it is from a capture.
struct ListedKey {
    std::string text;
    Key key;

    // An engine action name as written: any case, blanks around it, the mouse action names.
    static ListedKey parse(std::string text);
    // A captured key, written as its lower-case display name ("f6", "mouse_left").
    static ListedKey captured(const Key& key);

    bool operator==(const ListedKey&) const = default;
};

// The most keys of a list the engine presses and the window shows, from its start: one pass of
// more would take minutes, and a list that long is a file gone wrong more likely than a wish. The
// keys after them stay in the profile as they are.
constexpr std::size_t PRESSED_KEYS_LIMIT = 1000;
// How many keys of `keys` are pressed and shown: the first ones, up to the limit.
std::size_t pressed_count(const std::vector<ListedKey>& keys);

std::vector<ListedKey> parse_listed_keys(const std::vector<std::string>& texts);
std::vector<std::string> listed_texts(const std::vector<ListedKey>& keys);

}  // namespace dravolin
