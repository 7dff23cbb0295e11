#pragma once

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

std::vector<ListedKey> parse_listed_keys(const std::vector<std::string>& texts);
std::vector<std::string> listed_texts(const std::vector<ListedKey>& keys);

}  // namespace dravolin
