#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <QString>

#include "gui/theme/theme.hpp"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QScrollBar;
class QWidget;

// The one place where theme values become the window's style sheet and palette entries; nothing
// else writes a colour. The sheet is generated once from the theme tables and set once, on the
// window's central widget (the prompts, children of the window itself, keep the plain dark
// palette). Widgets opt into a rule through the `look` property (buttons, frames, scroll bars) or
// the `tone` property (a label's text colour: a COLORS key); a changed property repolishes only
// the widget whose property changed.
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

// The window's style sheet, generated once.
const QString& window_style_sheet();
// Sets it on `root`: the window's central widget, or the host of a panel shown alone.
void apply_window_style(QWidget& root);
// The rules for what the window's sheet cannot reach, the tool tips: set on the application.
const QString& application_style_sheet();

// A frame's look: "panel" (bg_panel, corner_radius_medium), "section_bar", "keys_area" (the key
// list's tag area), "key_tag", "key_tag_unpressable" (a tag whose name cannot be pressed),
// "window" (bg_dark, for a panel's host), "tag_editor" (a key tag's editor), "delay_chart"
// (the speed panel's chart).
void style_frame(QFrame& frame, const char* look);
void style_panel(QFrame& frame);
// A label: text in the theme colour `tone` (a COLORS key) and font, no background of its own.
void style_label(QLabel& label, std::string_view tone, const FontSpec& font);
// Changes only a label's tone.
void set_label_tone(QLabel& label, std::string_view tone);
// Changes only a label's text colour to a colour value given from outside the theme's keys.
void set_label_color(QLabel& label, std::string_view text_color);
// A push button in one of the window's button looks: the BUTTON_STYLES names, "start", "hotkey"
// (a hotkey slot's key), "capture" and "capture_waiting" (the key list's ⌨), "remove" (a tag's ×),
// "fold" (a section's fold button). Hover and a faded disabled look come with it.
void style_button(QAbstractButton& button, const char* look, const FontSpec& font);
// Switches a styled button to another look.
void set_button_look(QAbstractButton& button, const char* look);
// A one-line entry from INPUT_STYLES: fill, outline, rounding, text and placeholder colours.
void style_entry(QLineEdit& entry, const FontSpec& font);
// A check box from CHECKBOX_STYLES; the box is `box_side` pixels wide with `box_radius` rounding
// (0 and -1: the theme's 16 pixels and rounding).
void style_check_box(QCheckBox& check_box, const FontSpec& font, int box_side = 0,
                     int box_radius = -1);
// A non-editable drop-down from DROPDOWN_STYLES: field, arrow button, opened list.
void style_dropdown(QComboBox& dropdown, const FontSpec& font);
// A column's vertical scroll bar: handle accent_orange, accent_orange_hover under the pointer.
void style_scroll_bar(QScrollBar& scroll_bar);

// The colour a widget shows its text in, once polished (for tests and checks).
QString shown_text_color(QWidget& widget);

}  // namespace dravolin::gui
