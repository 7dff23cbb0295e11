#pragma once

#include <QColor>
#include <QProxyStyle>

class QWidget;

namespace dravolin::gui {

// Draws what a Qt 6.4 style sheet cannot: a check box's tick in its own colour (a sheet only
// takes a tick image, and the build ships no image plugin), and a drop-down's arrow button
// with a drawn arrow. Everything else goes to the application style, through the sheet.
// One process-wide instance; its colours are read from the theme tables once, and a widget opts
// in through the functions below, which keep its sizes in the widget's own properties.
class ThemeStyle : public QProxyStyle {
    Q_OBJECT

  public:
    static ThemeStyle& instance();

    // The box is `side` pixels wide with `radius` rounding; 0 and -1 take the theme's.
    static void adopt_check_box(QWidget& check_box, int side = 0, int radius = -1);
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

    // CHECKBOX_STYLES and DROPDOWN_STYLES as colours.
    struct CheckColors {
        QColor fill, hover, border, checkmark;
    };
    struct DropdownColors {
        QColor field, button, button_hover, arrow;
    };
    // The keyboard focus mark, and the white one of controls that are gold themselves.
    struct FocusColors {
        QColor mark, on_mark;
    };
    const CheckColors _check;
    const FocusColors _focus;
    const DropdownColors _dropdown;
    const int _check_border_width;
    const int _focus_width;
    const int _dropdown_radius;

    void _draw_check_indicator(const QStyleOption& option, QPainter& painter,
                               const QWidget& widget) const;
    void _draw_dropdown(const QStyleOptionComplex& option, QPainter& painter) const;
};

}  // namespace dravolin::gui
