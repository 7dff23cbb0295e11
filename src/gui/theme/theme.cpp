/*
 * Holds the look's colours, fonts, measures and widget styles as read-only tables and turns their
 * values into strings, numbers and Qt fonts. Each table is a function-local static, filled by its
 * make_ function on the first call. The style tables copy colours and radii out of COLORS and
 * WIDGET_CONFIG while they are built, so those two are filled from plain literals and depend on no
 * other table. A value is read through ThemeTable::at, and a missing key or a value of the wrong
 * kind throws ThemeKeyError. Fonts take one more step: the theme's family name is replaced by an
 * installed one, chosen once per process.
 */
#include "gui/theme/theme.hpp"

#include <QFontDatabase>
#include <QFontInfo>

namespace dravolin::gui {

using nlohmann::ordered_json;

namespace {

std::string quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// Has to stay plain literals: a call to color() here would enter COLORS() again while its static
// is still being initialised, which is undefined behaviour. Each entry is a pair that starts with
// a string, which is what makes the JSON library build an object and not an array.
ordered_json make_colors() {
    return {
        {"bg_dark", "#0d0d12"},        {"bg_panel", "#151519"},
        {"bg_input", "#1a1a1f"},       {"bg_hover", "#1f1f25"},
        {"accent_orange", "#d4a017"},  {"accent_orange_hover", "#e6b422"},
        {"accent_red", "#dc3545"},     {"accent_red_hover", "#e74c3c"},
        {"accent_green", "#28a745"},   {"text_primary", "#ffffff"},
        {"text_secondary", "#e0e0e0"}, {"text_muted", "#9ca3af"},
        {"text_disabled", "#6b7280"},  {"border", "#2a2a35"},
        {"border_focus", "#d4a017"},   {"section_bar", "#d4a017"},
        {"status_running", "#28a745"}, {"status_stopped", "#dc3545"},
        {"status_paused", "#ffc107"},
    };
}

// Sizes are whole numbers and the rest is text, so a size key is read with number() and the others
// with text(); the wrong one throws.
ordered_json make_fonts() {
    return {
        {"family", "Segoe UI"},  {"family_fallback", "Arial"}, {"size_title", 18},
        {"size_section", 14},    {"size_normal", 12},          {"size_small", 10},
        {"weight_bold", "bold"}, {"weight_normal", "normal"},
    };
}

ordered_json make_widget_config() {
    return {
        {"corner_radius_large", 8}, {"corner_radius_medium", 6}, {"corner_radius_small", 4},
        {"padding_large", 20},      {"padding_medium", 15},      {"padding_small", 10},
        {"padding_tiny", 5},        {"border_width", 1},         {"border_width_focus", 2},
    };
}

// Only "secondary" has a border_color. Reading that key from the other two throws, so code that
// handles them alike has to ask contains() first.
ordered_json make_button_styles() {
    const int radius = theme_metric("corner_radius_medium");
    return {
        {"primary",
         {{"fg_color", color("accent_orange")},
          {"hover_color", color("accent_orange_hover")},
          {"text_color", color("bg_dark")},
          {"corner_radius", radius}}},
        {"danger",
         {{"fg_color", color("accent_red")},
          {"hover_color", color("accent_red_hover")},
          {"text_color", color("text_primary")},
          {"corner_radius", radius}}},
        {"secondary",
         {{"fg_color", color("bg_panel")},
          {"hover_color", color("bg_hover")},
          {"text_color", color("text_primary")},
          {"border_color", color("border")},
          {"corner_radius", radius}}},
    };
}

ordered_json make_input_styles() {
    return {
        {"fg_color", color("bg_input")},
        {"border_color", color("border")},
        {"text_color", color("text_primary")},
        {"placeholder_text_color", color("text_muted")},
        {"corner_radius", theme_metric("corner_radius_small")},
        {"border_width", theme_metric("border_width")},
    };
}

ordered_json make_checkbox_styles() {
    return {
        {"fg_color", color("accent_orange")},
        {"hover_color", color("accent_orange_hover")},
        {"border_color", color("border")},
        {"checkmark_color", color("bg_dark")},
        {"text_color", color("text_primary")},
        {"corner_radius", theme_metric("corner_radius_small")},
    };
}

ordered_json make_dropdown_styles() {
    return {
        {"fg_color", color("bg_input")},
        {"button_color", color("accent_orange")},
        {"button_hover_color", color("accent_orange_hover")},
        {"dropdown_fg_color", color("bg_panel")},
        {"dropdown_hover_color", color("bg_hover")},
        {"text_color", color("text_primary")},
        {"corner_radius", theme_metric("corner_radius_small")},
    };
}

}  // namespace

// The parts are joined as table, problem, key: looking up "foo" in COLORS gives [Theme] COLORS has
// no key "foo". The problem text therefore has to read as a phrase between the two names.
ThemeKeyError::ThemeKeyError(std::string_view table, std::string_view key, std::string_view problem)
    : std::out_of_range("[Theme] " + std::string(table) + " " + std::string(problem) + " " +
                        quoted(key)) {}

ThemeTable::ThemeTable(std::string name, ordered_json entries)
    : _name(std::move(name)), _entries(std::move(entries)) {}

std::vector<std::string> ThemeTable::keys() const {
    std::vector<std::string> result;
    for (const auto& item : _entries.items()) result.push_back(item.key());
    return result;
}

bool ThemeTable::contains(std::string_view key) const {
    return _entries.contains(std::string(key));
}

// The reference points into this table and lives no longer than it does, which matters for a
// temporary returned by table(). text() and number() return copies, so they can be chained:
// BUTTON_STYLES().table("primary").number("corner_radius") gives 6.
const ordered_json& ThemeTable::at(std::string_view key) const {
    auto found = _entries.find(std::string(key));
    if (found == _entries.end()) throw ThemeKeyError(_name, key, "has no key");
    return *found;
}

std::string ThemeTable::text(std::string_view key) const {
    const auto& value = at(key);
    // Tested before the conversion so that the error names the table and key; get() alone would
    // throw the JSON library's own type error.
    if (!value.is_string()) throw ThemeKeyError(_name, key, "holds no text under");
    return value.get<std::string>();
}

int ThemeTable::number(std::string_view key) const {
    const auto& value = at(key);
    // get<int>() would silently cut a fraction, 1.5 becoming 1, so only whole numbers get past
    // this test.
    if (!value.is_number_integer()) throw ThemeKeyError(_name, key, "holds no number under");
    return value.get<int>();
}

ThemeTable ThemeTable::table(std::string_view key) const {
    const auto& value = at(key);
    if (!value.is_object()) throw ThemeKeyError(_name, key, "holds no table under");
    // The nested entries are copied, so the result does not depend on this table's lifetime. The
    // dotted name makes errors from the inner table show the full path.
    return ThemeTable(_name + "." + std::string(key), value);
}

const ThemeTable& COLORS() {
    static const ThemeTable table("COLORS", make_colors());
    return table;
}

const ThemeTable& FONTS() {
    static const ThemeTable table("FONTS", make_fonts());
    return table;
}

const ThemeTable& WIDGET_CONFIG() {
    static const ThemeTable table("WIDGET_CONFIG", make_widget_config());
    return table;
}

const ThemeTable& BUTTON_STYLES() {
    static const ThemeTable table("BUTTON_STYLES", make_button_styles());
    return table;
}

const ThemeTable& INPUT_STYLES() {
    static const ThemeTable table("INPUT_STYLES", make_input_styles());
    return table;
}

const ThemeTable& CHECKBOX_STYLES() {
    static const ThemeTable table("CHECKBOX_STYLES", make_checkbox_styles());
    return table;
}

const ThemeTable& DROPDOWN_STYLES() {
    static const ThemeTable table("DROPDOWN_STYLES", make_dropdown_styles());
    return table;
}

std::string color(std::string_view key) {
    return COLORS().text(key);
}

int theme_metric(std::string_view key) {
    return WIDGET_CONFIG().number(key);
}

// theme_font("size_normal", "weight_bold") gives {"Segoe UI", 12, "bold"}. The family is the
// theme's first choice even where it is not installed; make_font settles that later.
FontSpec theme_font(std::string_view size_key, std::string_view weight_key) {
    return FontSpec{FONTS().text("family"), FONTS().number(size_key), FONTS().text(weight_key)};
}

TextStyle get_section_header_style() {
    return TextStyle{color("text_primary"), theme_font("size_section", "weight_bold")};
}

TextStyle get_label_style(bool muted) {
    return TextStyle{color(muted ? "text_muted" : "text_primary"),
                     theme_font("size_normal", "weight_normal")};
}

QString to_qstring(std::string_view text) {
    // The length is passed along because a string_view need not end in a null character.
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Needs a running QGuiApplication, as Qt's font database does. The answer is kept from the first
// call on, so a font added to the application later does not change it.
QString resolved_font_family() {
    static const QString family = [] {
        for (const char* key : {"family", "family_fallback"}) {
            const QString candidate = to_qstring(FONTS().text(key));
            if (QFontDatabase::hasFamily(candidate)) return candidate;
        }
        // Neither installed (Wine, Linux): Arial's metric-compatible twin, then the common
        // sans-serif face. Windows' font mapper, and so Wine's, would give a serif face for a
        // missing family, where fontconfig would have given one of these.
        for (const char* candidate : {"Liberation Sans", "DejaVu Sans"}) {
            if (QFontDatabase::hasFamily(candidate)) return QString(candidate);
        }
        // Else the face the system substitutes for the fallback family.
        return QFontInfo(QFont(to_qstring(FONTS().text("family_fallback")))).family();
    }();
    return family;
}

QFont make_font(const FontSpec& wanted) {
    // Only the theme's own family goes through the search for an installed face; another family
    // name is handed to Qt as it is.
    const bool theme_family = wanted.family == FONTS().text("family");
    QFont font(theme_family ? resolved_font_family() : to_qstring(wanted.family));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(wanted.size);
    // Any weight text other than "bold" gives the normal weight, without an error.
    font.setWeight(wanted.weight == FONTS().text("weight_bold") ? QFont::Bold : QFont::Normal);
    return font;
}

}  // namespace dravolin::gui
