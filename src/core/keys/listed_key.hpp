#pragma once

#include <cstddef>
#include <optional>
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
    // Pressed only in the first pass after this many seconds have run since its last press;
    // nothing: in every pass.
    std::optional<double> interval;
    // Down from the run's start to its end instead of pressed in passes.
    bool held = false;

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

// The shortest and longest interval a key can be given, in seconds.
constexpr double MIN_KEY_INTERVAL_SECONDS = 0.1;
constexpr double MAX_KEY_INTERVAL_SECONDS = 24.0 * 60.0 * 60.0;
// Why a key cannot be given that interval; nothing when it can.
std::optional<std::string> key_interval_refusal(double seconds);

std::vector<ListedKey> parse_listed_keys(const std::vector<std::string>& texts);
std::vector<std::string> listed_texts(const std::vector<ListedKey>& keys);

}  // namespace dravolin
