/*
 * Pins the content of the theme tables and checks the helpers that read them. table_cases pairs
 * each table with a literal copy of its entries, and the first slot compares key order and values
 * against it. The other slots cover lookups that must throw, button looks, text styles, the font
 * family that gets picked and whether label symbols have glyphs. The class has no fields, so no
 * slot relies on another having run. The font slots depend on the fonts installed on the machine.
 */
#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <QtTest>

#include "gui/theme/style_sheets.hpp"
#include "gui/theme/theme.hpp"

using namespace dravolin::gui;
using nlohmann::ordered_json;

namespace {

// The table is not owned: its address comes from the reference that an accessor such as COLORS()
// returns.
struct TableCase {
    const ThemeTable* table;
    // ordered_json keeps insertion order; plain json would sort the keys and make the order check
    // meaningless.
    ordered_json expected;  // every key, in order, with its value
};

// Shared colours are repeated as literals, so a new accent must be edited in each place: "#d4a017"
// stands in COLORS, the primary button, the checkbox and the dropdown.
std::vector<TableCase> table_cases() {
    // nlohmann reads a braced list as an object only when each element is a pair starting with a
    // string; one malformed row would turn its whole list into an array.
    return {
        {&COLORS(),
         {{"bg_dark", "#0d0d12"},
          {"bg_panel", "#151519"},
          {"bg_input", "#1a1a1f"},
          {"bg_hover", "#1f1f25"},
          {"accent_orange", "#d4a017"},
          {"accent_orange_hover", "#e6b422"},
          {"accent_red", "#dc3545"},
          {"accent_red_hover", "#e74c3c"},
          {"accent_green", "#28a745"},
          {"text_primary", "#ffffff"},
          {"text_secondary", "#e0e0e0"},
          {"text_muted", "#9ca3af"},
          {"text_disabled", "#6b7280"},
          {"border", "#2a2a35"},
          {"border_focus", "#d4a017"},
          {"section_bar", "#d4a017"},
          {"status_running", "#28a745"},
          {"status_stopped", "#dc3545"},
          {"status_paused", "#ffc107"}}},
        {&FONTS(),
         {{"family", "Segoe UI"},
          {"family_fallback", "Arial"},
          {"size_title", 18},
          {"size_section", 14},
          {"size_normal", 12},
          {"size_small", 10},
          {"weight_bold", "bold"},
          {"weight_normal", "normal"}}},
        {&WIDGET_CONFIG(),
         {{"corner_radius_large", 8},
          {"corner_radius_medium", 6},
          {"corner_radius_small", 4},
          {"padding_large", 20},
          {"padding_medium", 15},
          {"padding_small", 10},
          {"padding_tiny", 5},
          {"border_width", 1},
          {"border_width_focus", 2}}},
        {&BUTTON_STYLES(),
         {{"primary",
           {{"fg_color", "#d4a017"},
            {"hover_color", "#e6b422"},
            {"text_color", "#0d0d12"},
            {"corner_radius", 6}}},
          {"danger",
           {{"fg_color", "#dc3545"},
            {"hover_color", "#e74c3c"},
            {"text_color", "#ffffff"},
            {"corner_radius", 6}}},
          {"secondary",
           {{"fg_color", "#151519"},
            {"hover_color", "#1f1f25"},
            {"text_color", "#ffffff"},
            {"border_color", "#2a2a35"},
            {"corner_radius", 6}}}}},
        {&INPUT_STYLES(),
         {{"fg_color", "#1a1a1f"},
          {"border_color", "#2a2a35"},
          {"text_color", "#ffffff"},
          {"placeholder_text_color", "#9ca3af"},
          {"corner_radius", 4},
          {"border_width", 1}}},
        {&CHECKBOX_STYLES(),
         {{"fg_color", "#d4a017"},
          {"hover_color", "#e6b422"},
          {"border_color", "#2a2a35"},
          {"checkmark_color", "#0d0d12"},
          {"text_color", "#ffffff"},
          {"corner_radius", 4}}},
        {&DROPDOWN_STYLES(),
         {{"fg_color", "#1a1a1f"},
          {"button_color", "#d4a017"},
          {"button_hover_color", "#e6b422"},
          {"dropdown_fg_color", "#151519"},
          {"dropdown_hover_color", "#1f1f25"},
          {"text_color", "#ffffff"},
          {"corner_radius", 4}}},
    };
}

// True when every character of `text` drawn in `font` comes from a face that has a glyph for
// it, the primary face or one of Qt's per-character fallbacks.
bool renders_all(const QFont& font, const QString& text) {
    QTextLayout layout(text, font);
    // The layout has no glyph runs until a line is created, and createLine is only valid between
    // beginLayout and endLayout.
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    // Text that needs fallback faces is split into several runs, so each one has to be checked.
    for (const QGlyphRun& run : layout.glyphRuns()) {
        for (quint32 glyph : run.glyphIndexes())
            if (glyph == 0) return false;  // glyph 0 is the face's "missing" box
    }
    // No runs at all counts as not rendered, which also makes empty text return false.
    return !layout.glyphRuns().isEmpty();
}

}  // namespace

class ThemeTest : public QObject {
    Q_OBJECT

  private slots:
    void tables_hold_every_key_in_order_with_its_value() {
        for (const TableCase& c : table_cases()) {
            std::vector<std::string> expected_keys;
            for (const auto& item : c.expected.items()) expected_keys.push_back(item.key());
            // This catches a surplus key in the table; the loop below visits only the expected
            // ones.
            QCOMPARE(c.table->keys(), expected_keys);
            // Comparing dumps also checks the type, since 18 and "18" print differently, and the
            // key order inside nested entries such as "primary".
            for (const auto& item : c.expected.items())
                QCOMPARE(c.table->at(item.key()).dump(), item.value().dump());
        }
    }

    void missing_or_mistyped_keys_fail_loudly() {
        QVERIFY_THROWS_EXCEPTION(ThemeKeyError, COLORS().at("bg_missing"));
        QVERIFY_THROWS_EXCEPTION(ThemeKeyError, color("accent_blue"));
        QVERIFY_THROWS_EXCEPTION(ThemeKeyError, theme_metric("corner_radius_huge"));
        QVERIFY_THROWS_EXCEPTION(ThemeKeyError, BUTTON_STYLES().table("ghost"));
        // The "primary" table exists but has no border_color; only "secondary" has one.
        QVERIFY_THROWS_EXCEPTION(ThemeKeyError,
                                 BUTTON_STYLES().table("primary").text("border_color"));
        // Both keys exist, but "family" holds a string and "size_normal" the number 12, so a wrong
        // type raises the same error as a missing key.
        QVERIFY_THROWS_EXCEPTION(ThemeKeyError, FONTS().number("family"));
        QVERIFY_THROWS_EXCEPTION(ThemeKeyError, FONTS().text("size_normal"));
        // Caught by hand because the message is checked too: it must name both the table and the
        // key.
        try {
            COLORS().text("bg_missing");
            QFAIL("no exception");
        } catch (const ThemeKeyError& error) {
            QCOMPARE(QString(error.what()), QString("[Theme] COLORS has no key \"bg_missing\""));
        }
    }

    void sibling_entries_share_a_value_but_stay_distinct() {
        for (const char* key : {"section_bar", "border_focus", "accent_orange"})
            QCOMPARE(color(key), std::string("#d4a017"));
        QCOMPARE(button_look("primary").text, std::string("#0d0d12"));
        QCOMPARE(button_look("danger").text, std::string("#ffffff"));
        // A look without border_color in its table yields an empty optional, not an empty string.
        QVERIFY(!button_look("primary").border.has_value());
        QCOMPARE(button_look("secondary").border.value(), std::string("#2a2a35"));
    }

    void style_functions_return_fresh_values() {
        const FontSpec header_font{"Segoe UI", 14, "bold"};
        const FontSpec label_font{"Segoe UI", 12, "normal"};
        QCOMPARE(get_section_header_style(), (TextStyle{"#ffffff", header_font}));
        QCOMPARE(get_label_style(), (TextStyle{"#ffffff", label_font}));
        // Passing true changes only the colour, to text_muted; the font stays at 12 and normal.
        QCOMPARE(get_label_style(true), (TextStyle{"#9ca3af", label_font}));
        TextStyle mine = get_label_style();
        mine.text_color = "#000000";
        mine.font.size = 40;
        // Edits to the caller's copy must not show up in a later call.
        QCOMPARE(get_label_style().text_color, std::string("#ffffff"));
        QCOMPARE(get_label_style().font.size, 12);
    }

    void fonts_use_pixel_sizes_and_a_real_family() {
        const QFont bold = make_font(theme_font("size_section", "weight_bold"));
        // pixelSize() is -1 for a font sized in points, so 14 also proves which unit was set.
        QCOMPARE(bold.pixelSize(), 14);
        QCOMPARE(bold.weight(), QFont::Bold);
        QCOMPARE(make_font(theme_font("size_small")).weight(), QFont::Normal);
        const QString family = resolved_font_family();
        // The branches go in order of preference: the first family installed decides the expected
        // name, and with none of them it is whatever Qt substitutes for Arial.
        if (QFontDatabase::hasFamily("Segoe UI")) {
            QCOMPARE(family, QString("Segoe UI"));
        } else if (QFontDatabase::hasFamily("Arial")) {
            QCOMPARE(family, QString("Arial"));
        } else if (QFontDatabase::hasFamily("Liberation Sans")) {
            // Arial's metric-compatible twin (Debian, and Wine, which sees the host's fonts).
            QCOMPARE(family, QString("Liberation Sans"));
        } else if (QFontDatabase::hasFamily("DejaVu Sans")) {
            QCOMPARE(family, QString("DejaVu Sans"));
        } else {
            QCOMPARE(family, QFontInfo(QFont("Arial")).family());
        }
        // QFontInfo reports the face really matched, while QFont::family() only repeats the
        // request.
        QCOMPARE(QFontInfo(bold).family(), family);
    }

    void symbols_of_the_labels_render() {
        const QFont font = make_font(theme_font("size_normal"));
        for (const QString& symbol :
             {QString::fromUtf8("⌨"), QString::fromUtf8("×"), QString::fromUtf8("▶"),
              QString::fromUtf8("■"), QString::fromUtf8("—")})
            QVERIFY2(renders_all(font, symbol), qPrintable(symbol));
        // Shows that renders_all can fail; without it, a helper that returned true for everything
        // would pass the loop above.
        QVERIFY(!renders_all(font, QString(QChar(0xE000))));  // private use: no face has it
    }
};

// Creates the GUI application that the font database and text layout need before any slot runs.
QTEST_MAIN(ThemeTest)
#include "theme_test.moc"
