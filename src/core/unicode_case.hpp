#pragma once

#include <string>
#include <string_view>

namespace dravolin {

// Lower-cases UTF-8 text by the Unicode simple case mapping, not by ASCII alone, so that window
// titles in any script compare without regard to case. Bytes that are not valid UTF-8 are kept
// as they are.
std::string to_lower_unicode(std::string_view text);

}  // namespace dravolin
