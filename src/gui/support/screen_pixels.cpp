#include "gui/support/screen_pixels.hpp"

#include <QScreen>
#include <QWidget>

namespace dravolin::gui {

// Qt places widgets in device-independent pixels, scaled about each screen's top-left corner,
// which both units share.
namespace {

// A rectangle in the screen's logical pixels, as Qt places widgets, in device pixels.
QRect in_device_pixels(const QRect& area, const QWidget& widget) {
    const QScreen* screen = widget.screen();
    if (!screen) return area;
    const qreal ratio = screen->devicePixelRatio();
    const QPoint origin = screen->geometry().topLeft();
    return QRect(origin + (area.topLeft() - origin) * ratio, area.size() * ratio);
}

}  // namespace

std::optional<QRect> device_pixel_screen_rect(const QWidget& widget) {
    if (!widget.isVisible()) return std::nullopt;
    return in_device_pixels(QRect(widget.mapToGlobal(QPoint(0, 0)), widget.size()), widget);
}

std::optional<QRect> device_pixel_window_frame(const QWidget& widget) {
    const QWidget& window = *widget.window();
    if (!window.isVisible()) return std::nullopt;
    return in_device_pixels(window.frameGeometry(), window);
}

ScreenArea screen_area(const QRect& area) {
    return {area.x(), area.y(), area.width(), area.height()};
}

}  // namespace dravolin::gui
