#pragma once

#include <string_view>

namespace dravolin {

// Writes one line to standard output, whole and flushed at once, so that lines from different
// threads never interleave and a pipe reader sees each line as soon as it is written.
void log_line(std::string_view line);
// The same on standard error: what went wrong, for the command line's client.
void error_line(std::string_view line);

}  // namespace dravolin
