#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <istream>
#include <optional>
#include <string>
#include <string_view>

namespace dravolin {

// The text of a profile file: two-space indentation, one member or element per line, "[]" for
// an empty array, and pure ASCII (everything outside U+0020..U+007E escaped, lower-case hex,
// surrogate pairs above U+FFFF), no newline at the end. Throws nlohmann::json::type_error when
// a string is not valid UTF-8.
std::string dump_profile_json(const nlohmann::ordered_json& tree);

// Parses the UTF-8 text of a profile file; a byte order mark at the start is skipped, and of a
// member given twice in one object the first is kept (the one find_profile_name reads). Throws
// nlohmann::json::exception for text that is not one JSON value (or holds a number too large).
nlohmann::ordered_json parse_profile_json(std::string_view text);

// How far find_profile_name reads: a profile file is a few hundred bytes with its name first,
// and a folder of large files that are no profiles is listed as quickly.
inline constexpr std::size_t NAME_SEARCH_LIMIT = 64 * 1024;

// The text of the first "name" member of the top-level object, read only as far as that member
// and never beyond NAME_SEARCH_LIMIT bytes. Nothing when the text is not an object up to there,
// or that member is not text, or does not come within the limit.
std::optional<std::string> find_profile_name(std::istream& text);

}  // namespace dravolin
