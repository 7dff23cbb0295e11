#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <QFont>
#include <QString>
#include <nlohmann/json.hpp>

namespace dravolin::gui {

// A key looked up in a theme table that the table does not hold: a programming error, so it
// fails loudly instead of painting something black.
class ThemeKeyError : public std::out_of_range {
  public:
    ThemeKeyError(std::string_view table, std::string_view key, std::string_view problem);
};

// One read-only theme table: keys in their defined order, values text, whole numbers or (for
// BUTTON_STYLES) nested tables.
class ThemeTable {
  public:
    ThemeTable(std::string name, nlohmann::ordered_json entries);

    const std::string& name() const { return _name; }
    std::vector<std::string> keys() const;
    bool contains(std::string_view key) const;

    // The value under `key`; ThemeKeyError when there is none.
    const nlohmann::ordered_json& at(std::string_view key) const;
    // The value as text / as a whole number; ThemeKeyError when missing or of another kind.
    std::string text(std::string_view key) const;
    int number(std::string_view key) const;
    // A nested table ("BUTTON_STYLES.primary"); ThemeKeyError when missing or not a table.
    ThemeTable table(std::string_view key) const;

  private:
    std::string _name;
    nlohmann::ordered_json _entries;
};

// The seven tables, made on first use and never changed.
const ThemeTable& COLORS();
const ThemeTable& FONTS();
const ThemeTable& WIDGET_CONFIG();
const ThemeTable& BUTTON_STYLES();
const ThemeTable& INPUT_STYLES();
const ThemeTable& CHECKBOX_STYLES();
const ThemeTable& DROPDOWN_STYLES();

// The Start button's fill under the pointer: a brighter green that no table holds.
inline constexpr std::string_view START_HOVER_COLOR = "#2ecc71";

// Shorthands for the lookups widgets make most.
std::string color(std::string_view key);  // COLORS
int theme_metric(std::string_view key);   // WIDGET_CONFIG

// A font as the tables describe it: family, pixel size and weight ("bold" or "normal").
struct FontSpec {
    std::string family;
    int size = 0;
    std::string weight = "normal";

    bool operator==(const FontSpec&) const = default;
};

// (`family`, FONTS[size_key], FONTS[weight_key]), e.g. theme_font("size_normal", "weight_bold").
FontSpec theme_font(std::string_view size_key, std::string_view weight_key = "weight_normal");

// A text colour with its font, as the two style functions return them.
struct TextStyle {
    std::string text_color;
    FontSpec font;

    bool operator==(const TextStyle&) const = default;
};

// text_primary in (family, size_section, weight_bold); a fresh value on every call.
TextStyle get_section_header_style();
// text_muted when `muted`, else text_primary, in (family, size_normal, weight_normal).
TextStyle get_label_style(bool muted = false);

// UTF-8 text (theme values, names, key names) as a QString: the one conversion the window uses.
QString to_qstring(std::string_view text);

// The installed family that stands for `family`: "Segoe UI" where it exists (Windows), else
// "Arial", else "Liberation Sans" or "DejaVu Sans" (Linux, Wine), else whatever the system
// substitutes for Arial. Resolved once.
QString resolved_font_family();
// The Qt font for a FontSpec: the resolved family, the size in pixels, bold or normal. Glyphs the
// face lacks ("⌨", "▶") come from Qt's per-character fallback.
QFont make_font(const FontSpec& wanted);

}  // namespace dravolin::gui
