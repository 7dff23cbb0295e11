#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <QString>

#include "gui/theme.hpp"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QScrollBar;
class QWidget;

// The one place where theme values become Qt style sheets and palette entries. Every widget of
// the window is styled through these functions; nothing else writes a colour.
namespace dravolin::gui {

// The colour value meaning "draw no background of your own".
inline constexpr std::string_view TRANSPARENT_COLOR = "transparent";

// A push button's look: fill, fill under the pointer, text colour, optional outline, rounding.
struct ButtonLook {
    std::string fill;
    std::string hover;
    std::string text;
    std::optional<std::string> border;
    int border_width = 0;
    int radius = 0;
};

// A BUTTON_STYLES entry ("primary", "danger", "secondary") as a look.
ButtonLook button_look(std::string_view style_name);

// A check box's look; indicator_size is the box's side in pixels.
struct CheckBoxLook {
    std::string fill;       // box fill while checked
    std::string hover;      // box fill under the pointer
    std::string border;     // box outline
    std::string checkmark;  // the tick
    std::string text;
    int radius = 0;
    int border_width = 0;
    int indicator_size = 0;
};

// CHECKBOX_STYLES as a look (outline border_width, a 16 px box).
CheckBoxLook check_box_look();

// Style sheet texts, exposed for the tests; the style_* functions apply them.
QString button_style_sheet(const ButtonLook& look);
QString frame_style_sheet(const QString& object_name, std::string_view fill, int radius,
                          const std::optional<std::string>& border = std::nullopt,
                          int border_width = 0);

// Fill (a colour or TRANSPARENT_COLOR) and rounding of a frame; it gets an object name when it has
// none, so that its children do not inherit the look. Optional outline.
void style_frame(QFrame& frame, std::string_view fill, int radius,
                 const std::optional<std::string>& border = std::nullopt, int border_width = 0);
// A panel: bg_panel, corner_radius_medium.
void style_panel(QFrame& frame);
// A label: text colour and font, no background of its own.
void style_label(QLabel& label, std::string_view text_color, const FontSpec& font);
// Changes only a label's text colour.
void set_label_color(QLabel& label, std::string_view text_color);
// A push button: look (hover under the pointer, dimmed text while disabled) and font.
void style_button(QAbstractButton& button, const ButtonLook& look, const FontSpec& font);
// A one-line entry from INPUT_STYLES: fill, outline, rounding, text and placeholder colours.
void style_entry(QLineEdit& entry, const FontSpec& font);
// A check box: box and tick drawn from the look, text colour and font.
void style_check_box(QCheckBox& check_box, const CheckBoxLook& look, const FontSpec& font);
// A non-editable drop-down from DROPDOWN_STYLES: field, arrow button, opened list.
void style_dropdown(QComboBox& dropdown, const FontSpec& font);
// A vertical scroll bar: handle accent_orange, accent_orange_hover under the pointer.
void style_scroll_bar(QScrollBar& scroll_bar);

// The colour a widget shows its text in, once polished (for tests and checks).
QString shown_text_color(QWidget& widget);

}  // namespace dravolin::gui
