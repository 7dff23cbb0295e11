#pragma once

#include <optional>

#include <QRect>

class QWidget;

namespace dravolin::gui {

// Where a shown widget lies on the screen in device pixels, the unit of the global listeners'
// pointer positions; nothing while it is hidden.
std::optional<QRect> device_pixel_screen_rect(const QWidget& widget);

}  // namespace dravolin::gui
