#include "gui/style_sheets.hpp"

#include <atomic>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

#include "gui/theme_style.hpp"

namespace dravolin::gui {

namespace {

// Text inset of an entry, and the scroll bar's width and handle inset.
constexpr int ENTRY_TEXT_INSET = 8;
constexpr int SCROLL_BAR_WIDTH = 12;
constexpr int SCROLL_HANDLE_INSET = 2;
constexpr int SCROLL_HANDLE_MIN_LENGTH = 24;

QString background(std::string_view fill) {
    return fill == TRANSPARENT_COLOR
               ? QStringLiteral("background: transparent;")
               : QStringLiteral("background-color: %1;").arg(to_qstring(fill));
}

QString outline(const std::optional<std::string>& border, int border_width) {
    if (!border || border_width <= 0) return QStringLiteral("border: none;");
    return QStringLiteral("border: %1px solid %2;").arg(border_width).arg(to_qstring(*border));
}

// How much of a disabled button's own colour shows over its background.
constexpr double DISABLED_OPACITY = 0.45;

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

QString next_object_name() {
    static std::atomic<int> counter{0};
    return QStringLiteral("dravolin_frame_%1").arg(++counter);
}

void set_palette_color(QWidget& widget, QPalette::ColorRole role, std::string_view value) {
    QPalette palette = widget.palette();
    palette.setColor(role, QColor(to_qstring(value)));
    widget.setPalette(palette);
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

CheckBoxLook check_box_look() {
    const ThemeTable& style = CHECKBOX_STYLES();
    return CheckBoxLook{style.text("fg_color"),
                        style.text("hover_color"),
                        style.text("border_color"),
                        style.text("checkmark_color"),
                        style.text("text_color"),
                        style.number("corner_radius"),
                        theme_metric("border_width_focus"),
                        16};
}

QString button_style_sheet(const ButtonLook& look) {
    // A disabled button shows its own colours faded into what lies behind it, and no hover.
    return QStringLiteral(
               "QAbstractButton { %1 color: %2; %3 border-radius: %4px; padding: 0px; }"
               "QAbstractButton:hover { %5 }"
               "QAbstractButton:disabled { %6 color: %7; }")
        .arg(background(look.fill), to_qstring(look.text), outline(look.border, look.border_width))
        .arg(look.radius)
        .arg(background(look.hover), faded_background(look.fill), faded(look.text));
}

QString frame_style_sheet(const QString& object_name, std::string_view fill, int radius,
                          const std::optional<std::string>& border, int border_width) {
    return QStringLiteral("#%1 { %2 border-radius: %3px; %4 }")
        .arg(object_name, background(fill))
        .arg(radius)
        .arg(outline(border, border_width));
}

void style_frame(QFrame& frame, std::string_view fill, int radius,
                 const std::optional<std::string>& border, int border_width) {
    if (frame.objectName().isEmpty()) frame.setObjectName(next_object_name());
    frame.setStyleSheet(frame_style_sheet(frame.objectName(), fill, radius, border, border_width));
}

void style_panel(QFrame& frame) {
    style_frame(frame, color("bg_panel"), theme_metric("corner_radius_medium"));
}

void style_label(QLabel& label, std::string_view text_color, const FontSpec& font) {
    label.setFont(make_font(font));
    set_label_color(label, text_color);
}

void set_label_color(QLabel& label, std::string_view text_color) {
    label.setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; }")
                            .arg(to_qstring(text_color)));
}

namespace {

// A click leaves the keyboard focus where it was; Tab still reaches the control. Keys typed
// (or sent by the engine) while this window is in front then never press the control last
// clicked. A control that takes no focus at all keeps that.
void take_no_focus_from_clicks(QWidget& control) {
    if (control.focusPolicy() != Qt::NoFocus) control.setFocusPolicy(Qt::TabFocus);
}

}  // namespace

void style_button(QAbstractButton& button, const ButtonLook& look, const FontSpec& font) {
    take_no_focus_from_clicks(button);
    button.setFont(make_font(font));
    button.setStyleSheet(button_style_sheet(look));
    button.setCursor(Qt::PointingHandCursor);
}

void style_entry(QLineEdit& entry, const FontSpec& font) {
    const ThemeTable& style = INPUT_STYLES();
    entry.setFont(make_font(font));
    // Text colours go through the palette: a sheet's "color" would also override the
    // placeholder colour, which Qt 6.4 sheets cannot set.
    entry.setStyleSheet(QStringLiteral("QLineEdit { %1 %2 border-radius: %3px; padding: 0px %4px; "
                                       "selection-background-color: %5; }")
                            .arg(background(style.text("fg_color")),
                                 outline(style.text("border_color"), style.number("border_width")))
                            .arg(style.number("corner_radius"))
                            .arg(ENTRY_TEXT_INSET)
                            .arg(to_qstring(color("accent_orange"))));
    set_palette_color(entry, QPalette::Text, style.text("text_color"));
    set_palette_color(entry, QPalette::PlaceholderText, style.text("placeholder_text_color"));
    set_palette_color(entry, QPalette::HighlightedText, color("bg_dark"));
}

void style_check_box(QCheckBox& check_box, const CheckBoxLook& look, const FontSpec& font) {
    take_no_focus_from_clicks(check_box);
    check_box.setFont(make_font(font));
    // Only the text comes from the sheet; the box and the tick are drawn by ThemeStyle.
    check_box.setStyleSheet(
        QStringLiteral("QCheckBox { color: %1; background: transparent; spacing: 6px; }")
            .arg(to_qstring(look.text)));
    ThemeStyle::adopt_check_box(check_box, look);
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
    // The opened list: its background and the row under the pointer.
    dropdown.view()->setFont(make_font(font));
    dropdown.view()->setStyleSheet(
        QStringLiteral("QAbstractItemView { %1 color: %2; border: none; outline: 0px; "
                       "selection-background-color: %3; selection-color: %2; }"
                       "QAbstractItemView::item { min-height: 26px; padding: 0px 4px; }"
                       "QAbstractItemView::item:hover { %4 }")
            .arg(background(style.text("dropdown_fg_color")), to_qstring(style.text("text_color")),
                 to_qstring(style.text("dropdown_hover_color")),
                 background(style.text("dropdown_hover_color"))));
    if (QWidget* popup = dropdown.view()->parentWidget()) {
        popup->setStyleSheet(QStringLiteral("QFrame { %1 border: none; }")
                                 .arg(background(style.text("dropdown_fg_color"))));
    }
    dropdown.setCursor(Qt::PointingHandCursor);
}

void style_scroll_bar(QScrollBar& scroll_bar) {
    scroll_bar.setStyleSheet(
        QStringLiteral(
            "QScrollBar:vertical { %1 width: %2px; margin: 0px; border: none; }"
            "QScrollBar::handle:vertical { %3 border-radius: %4px; min-height: %5px; "
            "margin: %6px; }"
            "QScrollBar::handle:vertical:hover { %7 }"
            "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; }"
            "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
            .arg(background(color("bg_panel")))
            .arg(SCROLL_BAR_WIDTH)
            .arg(background(color("accent_orange")))
            .arg(SCROLL_BAR_WIDTH / 2 - SCROLL_HANDLE_INSET)
            .arg(SCROLL_HANDLE_MIN_LENGTH)
            .arg(SCROLL_HANDLE_INSET)
            .arg(background(color("accent_orange_hover"))));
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
