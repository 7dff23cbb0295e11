#include "gui/support/screen_pixels.hpp"

#include <QScreen>
#include <QWidget>

namespace dravolin::gui {

// Qt places widgets in device-independent pixels, scaled about each screen's top-left corner,
// which both units share.
std::optional<QRect> device_pixel_screen_rect(const QWidget& widget) {
    if (!widget.isVisible()) return std::nullopt;
    const QRect area(widget.mapToGlobal(QPoint(0, 0)), widget.size());
    const QScreen* screen = widget.screen();
    if (!screen) return area;
    const qreal ratio = screen->devicePixelRatio();
    const QPoint origin = screen->geometry().topLeft();
    return QRect(origin + (area.topLeft() - origin) * ratio, area.size() * ratio);
}

ScreenArea screen_area(const QRect& area) {
    return {area.x(), area.y(), area.width(), area.height()};
}

}  // namespace dravolin::gui
