#pragma once

#include <QString>
#include <initializer_list>
#include <vector>

class QWidget;

// Keyboard use of the window: the order Tab follows, where the focus rests when no control should
// take keys, and the names and hints that tell a person (or a screen reader) what each control
// does.
namespace dravolin::gui {

// Tab moves the keyboard focus from each widget to the next one listed, Shift+Tab back. Widgets
// not listed keep their places around the first.
void chain_tab_order(const std::vector<QWidget*>& widgets);
// The panels' chains one after the other: a column's chain.
std::vector<QWidget*> joined(std::initializer_list<std::vector<QWidget*>> chains);

// Gives the keyboard focus to the window holding `inside` itself, where a key operates no
// control, and where the window's first activation leaves it too (Qt would pick the first
// control). Tab goes on from there to the first control.
void rest_keyboard_focus(QWidget& inside);

// The accessible name and the tool tip of a control.
void describe(QWidget& control, const QString& name, const QString& tip);

}  // namespace dravolin::gui
