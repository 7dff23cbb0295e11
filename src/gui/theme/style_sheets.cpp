#include "gui/theme/style_sheets.hpp"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QStringList>
#include <QStyle>
#include <QVariant>

#include "gui/theme/theme_style.hpp"

namespace dravolin::gui {

namespace {

// The properties the sheet's rules select on.
constexpr const char* LOOK = "look";
constexpr const char* TONE = "tone";

// Text inset of an entry, and the scroll bar's width and handle inset.
constexpr int ENTRY_TEXT_INSET = 8;
constexpr int SCROLL_BAR_WIDTH = 12;
constexpr int SCROLL_HANDLE_INSET = 2;
constexpr int SCROLL_HANDLE_MIN_LENGTH = 24;
// How much of a disabled button's own colour shows over its background.
constexpr double DISABLED_OPACITY = 0.45;

QString background(std::string_view fill) {
    return fill == TRANSPARENT_COLOR
               ? QStringLiteral("background: transparent;")
               : QStringLiteral("background-color: %1;").arg(to_qstring(fill));
}

QString outline(const std::optional<std::string>& border, int border_width) {
    if (!border || border_width <= 0) return QStringLiteral("border: none;");
    return QStringLiteral("border: %1px solid %2;").arg(border_width).arg(to_qstring(*border));
}

QString faded(std::string_view value) {
    QColor faded_color(to_qstring(value));
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(faded_color.red())
        .arg(faded_color.green())
        .arg(faded_color.blue())
        .arg(DISABLED_OPACITY);
}

QString faded_background(std::string_view fill) {
    return fill == TRANSPARENT_COLOR ? background(fill)
                                     : QStringLiteral("background-color: %1;").arg(faded(fill));
}

// ---- the sheet's parts ----

struct NamedButtonLook {
    const char* name;
    ButtonLook look;
};

std::vector<NamedButtonLook> button_looks() {
    const int small = theme_metric("corner_radius_small");
    const int primary = BUTTON_STYLES().table("primary").number("corner_radius");
    const std::string text = color("text_primary");
    return {
        {"primary", button_look("primary")},
        {"danger", button_look("danger")},
        {"secondary", button_look("secondary")},
        {"start",
         {color("accent_green"), std::string(START_HOVER_COLOR), text, std::nullopt, 0,
          theme_metric("corner_radius_medium")}},
        {"hotkey",
         {color("bg_dark"), color("bg_hover"), color("accent_orange"), color("accent_orange"), 1,
          small}},
        {"capture", {color("bg_hover"), color("accent_orange"), text, std::nullopt, 0, primary}},
        {"capture_waiting",
         {color("accent_orange"), color("accent_orange"), text, std::nullopt, 0, primary}},
        {"remove",
         {std::string(TRANSPARENT_COLOR), color("accent_red"), color("text_muted"), std::nullopt, 0,
          small}},
        // A folded section's button: its summary as plain text until the pointer is on it.
        {"fold",
         {std::string(TRANSPARENT_COLOR), color("bg_hover"), color("text_muted"), std::nullopt, 0,
          small}},
    };
}

// The keyboard focus: an outline of border_width_focus in border_focus, in the text colour
// instead where the control is already drawn in border_focus (gold fills, gold outlines), so
// that the mark shows on every look.
std::string focus_mark_color(const ButtonLook& look) {
    const std::string mark = color("border_focus");
    return look.fill == mark || look.border == mark ? color("text_primary") : mark;
}

QString focus_outline(std::string_view mark) {
    return QStringLiteral("border: %1px solid %2;")
        .arg(theme_metric("border_width_focus"))
        .arg(to_qstring(mark));
}

// A disabled button shows its own colours faded into what lies behind it, and no hover. The
// focus outline replaces the style's own focus frame, a faint line that the dark fills hide.
QString button_rules(const char* name, const ButtonLook& look) {
    return QStringLiteral(
               "QAbstractButton[look=\"%1\"] { %2 color: %3; %4 border-radius: %5px; "
               "padding: 0px; outline: none; }\n"
               "QAbstractButton[look=\"%1\"]:hover { %6 }\n"
               "QAbstractButton[look=\"%1\"]:focus { %9 }\n"
               "QAbstractButton[look=\"%1\"]:disabled { %7 color: %8; }\n")
        .arg(QString::fromLatin1(name), background(look.fill), to_qstring(look.text),
             outline(look.border, look.border_width))
        .arg(look.radius)
        .arg(background(look.hover), faded_background(look.fill), faded(look.text),
             focus_outline(focus_mark_color(look)));
}

QString frame_rules() {
    struct FrameLook {
        const char* name;
        std::string fill;
        int radius;
        QString border = QStringLiteral("border: none;");
    };
    const int small = theme_metric("corner_radius_small");
    // Both tags have an outline of the same width, so that a marked tag is as large as the rest,
    // and as wide as the focus mark, which then only changes its colour.
    const int line = theme_metric("border_width_focus");
    auto tag_border = [line](const char* kind, std::string_view line_color) {
        return QStringLiteral("border: %1px %2 %3;")
            .arg(line)
            .arg(QString::fromLatin1(kind), to_qstring(line_color));
    };
    const FrameLook looks[] = {
        {"panel", color("bg_panel"), theme_metric("corner_radius_medium")},
        {"section_bar", color("section_bar"), 0},
        {"keys_area", color("bg_input"), small},
        {"key_tag", color("bg_hover"), small, tag_border("solid", color("bg_hover"))},
        // A name the program cannot press: hollow, dashed in the warning colour.
        {"key_tag_unpressable", color("bg_input"), small,
         tag_border("dashed", color("status_paused"))},
        {"window", color("bg_dark"), 0},
        // A key tag's editor, a small window of its own over the key list.
        {"tag_editor", color("bg_panel"), small, tag_border("solid", color("accent_orange"))},
        {"delay_chart", color("bg_input"), small},
    };
    QString rules;
    for (const FrameLook& look : looks) {
        rules += QStringLiteral("QFrame[look=\"%1\"] { %2 border-radius: %3px; %4 }\n")
                     .arg(QString::fromLatin1(look.name), background(look.fill))
                     .arg(look.radius)
                     .arg(look.border);
    }
    // A tag takes the keyboard focus (its editor opens from it): the outline turns gold.
    rules += QStringLiteral(
                 "QFrame[look=\"key_tag\"]:focus, QFrame[look=\"key_tag_unpressable\"]:focus "
                 "{ %1 }\n")
                 .arg(tag_border("solid", color("border_focus")));
    return rules;
}

// One rule per COLORS key: a label's tone is the key of its text colour.
QString label_rules() {
    QString rules;
    for (const std::string& key : COLORS().keys()) {
        rules += QStringLiteral("QLabel[tone=\"%1\"] { color: %2; background: transparent; }\n")
                     .arg(to_qstring(key), to_qstring(color(key)));
    }
    return rules;
}

// A focused entry's wider outline takes its extra width from the text inset: the text stays put.
QString entry_and_check_box_rules() {
    const ThemeTable& input = INPUT_STYLES();
    const int border_width = input.number("border_width");
    const int focus_width = theme_metric("border_width_focus");
    return QStringLiteral(
               "QLineEdit { %1 %2 border-radius: %3px; padding: 0px %4px; "
               "selection-background-color: %5; }\n"
               "QLineEdit:focus { %7 padding: 0px %8px; }\n"
               "QAbstractSpinBox { %1 %2 border-radius: %3px; padding: 0px %4px; color: %9; "
               "selection-background-color: %5; }\n"
               "QAbstractSpinBox:focus { %7 padding: 0px %8px; }\n"
               "QAbstractSpinBox QLineEdit, QAbstractSpinBox QLineEdit:focus { background: "
               "transparent; border: none; padding: 0px; }\n"
               "QCheckBox { color: %6; background: transparent; spacing: 6px; }\n")
        .arg(background(input.text("fg_color")), outline(input.text("border_color"), border_width))
        .arg(input.number("corner_radius"))
        .arg(ENTRY_TEXT_INSET)
        .arg(to_qstring(color("accent_orange")), to_qstring(CHECKBOX_STYLES().text("text_color")),
             focus_outline(color("border_focus")))
        .arg(ENTRY_TEXT_INSET + border_width - focus_width)
        .arg(to_qstring(input.text("text_color")));
}

// The drop-down's opened list: its background and the row under the pointer.
QString dropdown_list_rules() {
    const ThemeTable& style = DROPDOWN_STYLES();
    return QStringLiteral(
               "QFrame[look=\"dropdown_popup\"] { %1 border: none; }\n"
               "QAbstractItemView[look=\"dropdown_list\"] { %1 color: %2; border: none; "
               "outline: 0px; selection-background-color: %3; selection-color: %2; }\n"
               "QAbstractItemView[look=\"dropdown_list\"]::item { min-height: 26px; "
               "padding: 0px 4px; }\n"
               "QAbstractItemView[look=\"dropdown_list\"]::item:hover { %4 }\n")
        .arg(background(style.text("dropdown_fg_color")), to_qstring(style.text("text_color")),
             to_qstring(style.text("dropdown_hover_color")),
             background(style.text("dropdown_hover_color")));
}

QString scroll_bar_rules() {
    return QStringLiteral(
               "QScrollBar[look=\"column\"]:vertical { %1 width: %2px; margin: 0px; "
               "border: none; }\n"
               "QScrollBar[look=\"column\"]::handle:vertical { %3 border-radius: %4px; "
               "min-height: %5px; margin: %6px; }\n"
               "QScrollBar[look=\"column\"]::handle:vertical:hover { %7 }\n"
               "QScrollBar[look=\"column\"]::add-line:vertical, "
               "QScrollBar[look=\"column\"]::sub-line:vertical { height: 0px; }\n"
               "QScrollBar[look=\"column\"]::add-page:vertical, "
               "QScrollBar[look=\"column\"]::sub-page:vertical { background: none; }\n")
        .arg(background(color("bg_panel")))
        .arg(SCROLL_BAR_WIDTH)
        .arg(background(color("accent_orange")))
        .arg(SCROLL_BAR_WIDTH / 2 - SCROLL_HANDLE_INSET)
        .arg(SCROLL_HANDLE_MIN_LENGTH)
        .arg(SCROLL_HANDLE_INSET)
        .arg(background(color("accent_orange_hover")));
}

// Tool tips are windows of their own, out of reach of the window's sheet: their rule goes to
// the application's. The face too: Windows gives tool tips a font of their own (a serif
// stand-in under Wine).
QString tool_tip_rules() {
    return QStringLiteral(
               "QToolTip { background-color: %1; color: %2; border: %3px solid %4; "
               "padding: 4px; font-family: \"%5\"; font-size: %6px; }\n")
        .arg(to_qstring(color("bg_panel")), to_qstring(color("text_primary")))
        .arg(theme_metric("border_width"))
        .arg(to_qstring(color("accent_orange")), resolved_font_family())
        .arg(theme_font("size_normal").size);
}

QString generate_sheet() {
    QString sheet = frame_rules() + label_rules();
    for (const NamedButtonLook& named : button_looks())
        sheet += button_rules(named.name, named.look);
    return sheet + entry_and_check_box_rules() + dropdown_list_rules() + scroll_bar_rules();
}

// ---- widgets ----

// Applies a changed property: only this widget is polished again, and only once it has been
// polished at all (the first polish reads the property anyway).
void set_style_property(QWidget& widget, const char* name, const QString& value) {
    if (widget.property(name).toString() == value) return;
    widget.setProperty(name, value);
    if (!widget.testAttribute(Qt::WA_WState_Polished)) return;
    widget.style()->unpolish(&widget);
    widget.style()->polish(&widget);
    widget.update();
}

void set_palette_color(QWidget& widget, QPalette::ColorRole role, std::string_view value) {
    QPalette palette = widget.palette();
    palette.setColor(role, QColor(to_qstring(value)));
    widget.setPalette(palette);
}

// A click leaves the keyboard focus where it was; Tab still reaches the control. Keys typed
// (or sent by the engine) while this window is in front then never press the control last
// clicked. A control that takes no focus at all keeps that.
void take_no_focus_from_clicks(QWidget& control) {
    if (control.focusPolicy() != Qt::NoFocus) control.setFocusPolicy(Qt::TabFocus);
}

}  // namespace

ButtonLook button_look(std::string_view style_name) {
    const ThemeTable style = BUTTON_STYLES().table(style_name);
    ButtonLook look{style.text("fg_color"),
                    style.text("hover_color"),
                    style.text("text_color"),
                    std::nullopt,
                    0,
                    style.number("corner_radius")};
    if (style.contains("border_color")) {
        look.border = style.text("border_color");
        look.border_width = theme_metric("border_width");
    }
    return look;
}

const QString& window_style_sheet() {
    static const QString sheet = generate_sheet();
    return sheet;
}

void apply_window_style(QWidget& root) {
    root.setStyleSheet(window_style_sheet());
}

const QString& application_style_sheet() {
    static const QString sheet = tool_tip_rules();
    return sheet;
}

void style_frame(QFrame& frame, const char* look) {
    set_style_property(frame, LOOK, QString::fromLatin1(look));
}

void style_panel(QFrame& frame) {
    style_frame(frame, "panel");
}

void style_label(QLabel& label, std::string_view tone, const FontSpec& font) {
    label.setFont(make_font(font));
    set_label_tone(label, tone);
}

void set_label_tone(QLabel& label, std::string_view tone) {
    set_style_property(label, TONE, to_qstring(tone));
}

// A colour value has no rule in the sheet: it goes through the palette, with the tone's rule
// taken away.
void set_label_color(QLabel& label, std::string_view text_color) {
    set_style_property(label, TONE, QString());
    set_palette_color(label, QPalette::WindowText, text_color);
}

void style_button(QAbstractButton& button, const char* look, const FontSpec& font) {
    take_no_focus_from_clicks(button);
    button.setFont(make_font(font));
    set_button_look(button, look);
    button.setCursor(Qt::PointingHandCursor);
}

void set_button_look(QAbstractButton& button, const char* look) {
    set_style_property(button, LOOK, QString::fromLatin1(look));
}

void style_entry(QLineEdit& entry, const FontSpec& font) {
    const ThemeTable& style = INPUT_STYLES();
    entry.setFont(make_font(font));
    // Text colours go through the palette: the sheet's "color" would also override the
    // placeholder colour, which Qt 6.4 sheets cannot set.
    set_palette_color(entry, QPalette::Text, style.text("text_color"));
    set_palette_color(entry, QPalette::PlaceholderText, style.text("placeholder_text_color"));
    set_palette_color(entry, QPalette::HighlightedText, color("bg_dark"));
}

void style_check_box(QCheckBox& check_box, const FontSpec& font, int box_side, int box_radius) {
    take_no_focus_from_clicks(check_box);
    check_box.setFont(make_font(font));
    // The sheet gives the text its colour; the box and the tick are drawn by ThemeStyle.
    ThemeStyle::adopt_check_box(check_box, box_side, box_radius);
    check_box.setCursor(Qt::PointingHandCursor);
}

void style_dropdown(QComboBox& dropdown, const FontSpec& font) {
    const ThemeTable& style = DROPDOWN_STYLES();
    take_no_focus_from_clicks(dropdown);
    dropdown.setFont(make_font(font));
    dropdown.setEditable(false);
    ThemeStyle::adopt_dropdown(dropdown);
    set_palette_color(dropdown, QPalette::Text, style.text("text_color"));
    set_palette_color(dropdown, QPalette::ButtonText, style.text("text_color"));
    // A shown name that left the choices is drawn as the placeholder: in the same colour.
    set_palette_color(dropdown, QPalette::PlaceholderText, style.text("text_color"));
    dropdown.view()->setFont(make_font(font));
    dropdown.view()->setProperty(LOOK, QStringLiteral("dropdown_list"));
    if (QWidget* popup = dropdown.view()->parentWidget())
        popup->setProperty(LOOK, QStringLiteral("dropdown_popup"));
    dropdown.setCursor(Qt::PointingHandCursor);
}

void style_scroll_bar(QScrollBar& scroll_bar) {
    scroll_bar.setProperty(LOOK, QStringLiteral("column"));
}

QString shown_text_color(QWidget& widget) {
    widget.ensurePolished();
    const QPalette::ColorRole role =
        qobject_cast<QLineEdit*>(&widget) || qobject_cast<QComboBox*>(&widget)
            ? QPalette::Text
            : (qobject_cast<QAbstractButton*>(&widget) ? QPalette::ButtonText
                                                       : QPalette::WindowText);
    return widget.palette().color(role).name();
}

}  // namespace dravolin::gui
