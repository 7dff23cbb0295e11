#pragma once

#include <optional>

#include <QRect>

#include "core/input/key_capture.hpp"

class QWidget;

namespace dravolin::gui {

// Where a shown widget lies on the screen in device pixels, the unit of the global listeners'
// pointer positions; nothing while it is hidden.
std::optional<QRect> device_pixel_screen_rect(const QWidget& widget);
// The same for the widget's window with its frame (title bar and borders).
std::optional<QRect> device_pixel_window_frame(const QWidget& widget);

// The same area as the listeners' captures take it.
ScreenArea screen_area(const QRect& area);

}  // namespace dravolin::gui
