/*
 * Builds key list entries from written text or from a captured key, turns entries back into their
 * text, and applies the limits on the list's pressed part and on intervals. New entries start with
 * no interval and not held.
 */
#include "core/keys/listed_key.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/text/unicode_case.hpp"

namespace dravolin {

ListedKey ListedKey::parse(std::string text) {
    // Parsed first, because the return moves the text away.
    Key key = Key::parse_action(text);
    return {std::move(text), std::move(key), std::nullopt, false};
}

ListedKey ListedKey::captured(const Key& key) {
    return {to_lower_unicode(key.display_name()), key, std::nullopt, false};
}

std::size_t pressed_count(const std::vector<ListedKey>& keys) {
    return std::min(keys.size(), PRESSED_KEYS_LIMIT);
}

std::optional<std::string> key_interval_refusal(double seconds) {
    // Both bounds are allowed: 0.1 and 86400 pass, while 0.05, 86401, NaN and infinity get the
    // message.
    if (std::isfinite(seconds) && seconds >= MIN_KEY_INTERVAL_SECONDS &&
        seconds <= MAX_KEY_INTERVAL_SECONDS) {
        return std::nullopt;
    }
    return std::string("An interval must be 0.1 s to 24 hours");
}

std::vector<ListedKey> parse_listed_keys(const std::vector<std::string>& texts) {
    std::vector<ListedKey> keys;
    keys.reserve(texts.size());
    for (const std::string& text : texts) keys.push_back(ListedKey::parse(text));
    return keys;
}

std::vector<std::string> listed_texts(const std::vector<ListedKey>& keys) {
    std::vector<std::string> texts;
    texts.reserve(keys.size());
    for (const ListedKey& key : keys) texts.push_back(key.text);
    return texts;
}

}  // namespace dravolin
