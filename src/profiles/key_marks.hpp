#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/keys/listed_key.hpp"
#include "profiles/profile_data.hpp"

namespace dravolin {

// A key's marks (its interval, held) are kept by its name as "keys" lists it. A mark finds its
// key by that text, or else by the text with case and the blanks around it ignored, as a file
// edited by hand may write "F1" for a key listed as "f1".

// The names of a key list, to tell whether a mark names one of its keys.
class ListedNames {
  public:
    explicit ListedNames(const std::vector<std::string>& keys);
    bool contains(std::string_view name) const;

  private:
    std::unordered_set<std::string> _exact;
    std::unordered_set<std::string> _folded;
};

// Gives each key the interval and held mark the profile holds for it.
void apply_key_marks(const ProfileData& profile, std::vector<ListedKey>& keys);
// The profile's marks as the keys carry them, in list order, each name once: a mark of a key
// that is no longer listed goes with it.
void store_key_marks(const std::vector<ListedKey>& keys, ProfileData& profile);

}  // namespace dravolin
