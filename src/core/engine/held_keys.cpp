#include "core/engine/held_keys.hpp"

#include <algorithm>

namespace dravolin {

namespace {

bool contains(const std::vector<Key>& keys, const Key& key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

}  // namespace

void HeldKeys::follow(const std::vector<Key>& wanted) {
    std::erase_if(_down, [&](const Key& key) {
        if (contains(wanted, key)) return false;
        _input.let_up(key);
        return true;
    });
    for (const Key& key : wanted) {
        if (!contains(_down, key) && _input.hold_down(key)) _down.push_back(key);
    }
}

}  // namespace dravolin
