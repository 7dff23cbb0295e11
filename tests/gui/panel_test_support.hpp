#pragma once

// Small helpers for the panel tests: a shown, active window to hold a panel, pixels as shown.

#include <QApplication>
#include <QColor>
#include <QCursor>
#include <QImage>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>
#include <QtTest>
#include <cstdlib>
#include <memory>

#include "gui/theme/style_sheets.hpp"

namespace panel_test {

// A top-level window holding `panel` under the window's style sheet, shown and active so that
// focus and hover behave as for a person at the screen.
inline std::unique_ptr<QWidget> show_in_window(QWidget* panel) {
    auto window = std::make_unique<QWidget>();
    dravolin::gui::apply_window_style(*window);
    auto* layout = new QVBoxLayout(window.get());
    layout->addWidget(panel);
    // The pointer starts away from the window: a hover left by an earlier test would show.
    QCursor::setPos(QGuiApplication::primaryScreen()->geometry().bottomRight());
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window.get())) qWarning("window did not become active");
    return window;
}

// The colour shown at `point` of `widget`, as drawn now.
inline QColor pixel(QWidget& widget, QPoint point) {
    return widget.grab().toImage().pixelColor(point);
}

// Whether `widget`, drawn now, shows a pixel within `tolerance` of `color` inside `area`.
inline bool shows_color(QWidget& widget, const QRect& area, const QColor& color,
                        int tolerance = 8) {
    const QImage image = widget.grab().toImage();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - color.red()) <= tolerance &&
                std::abs(c.green() - color.green()) <= tolerance &&
                std::abs(c.blue() - color.blue()) <= tolerance)
                return true;
        }
    }
    return false;
}

// Moves the pointer to `point` of `widget` as a person would, so that what lies there shows its
// hover look. On a real display the pointer itself moves too, or the server's next crossing
// event undoes it; callers check the look with QTRY_*, as the display answers in its own time.
inline void hover_at(QWidget& widget, QPoint point) {
    QCursor::setPos(widget.mapToGlobal(point));
    QTest::mouseMove(&widget, point);
    QApplication::processEvents();
}

inline void hover(QWidget& widget) {
    hover_at(widget, widget.rect().center());
}

}  // namespace panel_test
