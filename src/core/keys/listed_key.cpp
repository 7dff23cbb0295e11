#include "core/keys/listed_key.hpp"

#include <algorithm>
#include <utility>

#include "core/text/unicode_case.hpp"

namespace dravolin {

ListedKey ListedKey::parse(std::string text) {
    Key key = Key::parse_action(text);
    return {std::move(text), std::move(key)};
}

ListedKey ListedKey::captured(const Key& key) {
    return {to_lower_unicode(key.display_name()), key};
}

std::size_t pressed_count(const std::vector<ListedKey>& keys) {
    return std::min(keys.size(), PRESSED_KEYS_LIMIT);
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
