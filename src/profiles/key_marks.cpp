/*
 * Matches the marks stored in a profile to the keys of a list and writes them back. Both lookups
 * try the exact text first and then a folded form, lower case with the outer blanks trimmed.
 * Loading goes through apply_key_marks, saving through store_key_marks, which rebuilds the
 * profile's marks from the keys alone.
 */
#include "profiles/key_marks.hpp"

#include <unordered_map>

#include "core/text/unicode_text.hpp"

namespace dravolin {

namespace {

std::string folded(std::string_view name) {
    return to_lower_unicode(trim_blanks(name));
}

// Marks by name, the first of each name kept, also under its folded form.
template <typename Value>
class MarkIndex {
  public:
    // emplace leaves an existing entry alone. After "F1" with 0.5 and "f1" with 0.2, each is found
    // exactly, while " F1" folds to "f1" and gets 0.5.
    void add(const std::string& name, const Value& value) {
        _exact.emplace(name, value);
        _folded.emplace(folded(name), value);
    }
    const Value* find(const std::string& text) const {
        if (auto found = _exact.find(text); found != _exact.end()) return &found->second;
        auto found = _folded.find(folded(text));
        return found == _folded.end() ? nullptr : &found->second;
    }

  private:
    std::unordered_map<std::string, Value> _exact;
    std::unordered_map<std::string, Value> _folded;
};

}  // namespace

ListedNames::ListedNames(const std::vector<std::string>& keys) {
    for (const std::string& key : keys) {
        _exact.insert(key);
        _folded.insert(folded(key));
    }
}

bool ListedNames::contains(std::string_view name) const {
    return _exact.contains(std::string(name)) || _folded.contains(folded(name));
}

void apply_key_marks(const ProfileData& profile, std::vector<ListedKey>& keys) {
    MarkIndex<double> intervals;
    for (const auto& [name, seconds] : profile.intervals) intervals.add(name, seconds);
    MarkIndex<bool> held;
    for (const std::string& name : profile.held_keys) held.add(name, true);
    for (ListedKey& key : keys) {
        const double* seconds = intervals.find(key.text);
        // Assigned even when nothing is found, so a mark the key had before is cleared.
        key.interval = seconds != nullptr ? std::optional(*seconds) : std::nullopt;
        key.held = held.find(key.text) != nullptr;
    }
}

void store_key_marks(const std::vector<ListedKey>& keys, ProfileData& profile) {
    profile.intervals.clear();
    profile.held_keys.clear();
    std::unordered_set<std::string> with_interval;
    std::unordered_set<std::string> held;
    for (const ListedKey& key : keys) {
        // The name is claimed only by a key that has the mark, so an unmarked duplicate does not
        // hide a marked one after it.
        if (key.interval && with_interval.insert(key.text).second)
            profile.intervals.emplace_back(key.text, *key.interval);
        if (key.held && held.insert(key.text).second) profile.held_keys.push_back(key.text);
    }
}

}  // namespace dravolin
