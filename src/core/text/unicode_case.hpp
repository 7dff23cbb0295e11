#pragma once

// Case mapping lives with the rest of the Unicode text handling; this name stays for the files
// that include it.
#include "core/text/unicode_text.hpp"
