#include "profiles/profile_name_display.hpp"

#include <cstdio>

#include "core/text/unicode_text.hpp"

namespace dravolin {

namespace {

std::string hex_escape(const char* format, unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string escaped(char32_t c) {
    switch (c) {
        case U'\n':
            return "\\n";
        case U'\r':
            return "\\r";
        case U'\t':
            return "\\t";
        case U'\u2028':
        case U'\u2029':
            return hex_escape("\\u%04x", static_cast<unsigned>(c));
        default:
            break;
    }
    // C0, DEL and C1.
    if (c < 0x20 || (c >= 0x7f && c <= 0x9f))
        return hex_escape("\\x%02x", static_cast<unsigned>(c));
    return {};
}

}  // namespace

std::string display_profile_name(std::string_view name) {
    std::string shown;
    shown.reserve(name.size());
    for (std::size_t pos = 0; pos < name.size();) {
        char32_t c = 0;
        const std::size_t length = decode_utf8_at(name, pos, c);
        if (length == 0) {
            shown += hex_escape("\\x%02x", static_cast<unsigned char>(name[pos]));
            ++pos;
            continue;
        }
        const std::string escape = escaped(c);
        shown += escape.empty() ? std::string(name.substr(pos, length)) : escape;
        pos += length;
    }
    return shown;
}

}  // namespace dravolin
