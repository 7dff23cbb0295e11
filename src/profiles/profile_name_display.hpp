#pragma once

#include <string>
#include <string_view>

namespace dravolin {

// A profile name as one line of text, for the drop-down, the window title and the console: a
// name may hold anything a hand put in its file, and a line break in it would split the line.
// Line feed, carriage return and tab read "\n", "\r" and "\t"; other control characters and the
// Unicode line and paragraph separators "\x1b", "\x85", "\u2028". Bytes that are no UTF-8 read
// "\xff". Everything else, a backslash too, stays as it is.
std::string display_profile_name(std::string_view name);

}  // namespace dravolin
