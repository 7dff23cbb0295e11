#pragma once

#include <QProxyStyle>

class QWidget;

namespace dravolin::gui {

struct CheckBoxLook;

// Draws what a Qt 6.4 style sheet cannot: a check box's tick in its own colour (a sheet only
// takes a tick image, and the build ships no image plugin), and a drop-down's arrow button
// with a drawn arrow. Everything else goes to the application style, through the sheets.
// One process-wide instance; a widget opts in through the functions below, which keep its
// look in the widget's own properties.
class ThemeStyle : public QProxyStyle {
    Q_OBJECT

  public:
    static ThemeStyle& instance();

    static void adopt_check_box(QWidget& check_box, const CheckBoxLook& look);
    static void adopt_dropdown(QWidget& dropdown);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                         SubControl sub_control, const QWidget* widget) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* return_data) const override;

  private:
    ThemeStyle();

    void _draw_check_indicator(const QStyleOption& option, QPainter& painter,
                               const QWidget& widget) const;
    void _draw_dropdown(const QStyleOptionComplex& option, QPainter& painter) const;
};

}  // namespace dravolin::gui
