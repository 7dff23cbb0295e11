/*
 * Paints adopted check boxes and drop-downs in the theme's colours and leaves other widgets to
 * Fusion. The adopt functions mark a widget with dynamic properties and give it the one shared
 * style; each override looks for those marks and passes everything else to QProxyStyle. Colours
 * and line widths are read from the theme tables once, when the style is built. The sizes and
 * rectangles reported to Qt and the shapes painted rest on the same constants and properties, so
 * layout, clicks and drawing agree only while both sides change together.
 */
#include "gui/theme/theme_style.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>

#include "gui/theme/theme.hpp"

namespace dravolin::gui {

namespace {

// Dynamic property names. The side doubles as the mark of an adopted check box, so it has to be
// set even when the default size is used.
constexpr const char* CHECK_SIDE = "dravolin_check_side";
constexpr const char* CHECK_RADIUS = "dravolin_check_radius";
constexpr const char* DROPDOWN = "dravolin_dropdown";
// The theme's check box side.
constexpr int CHECK_SIDE_DEFAULT = 16;
// The drop-down's arrow button width and the field's text inset.
constexpr int ARROW_BUTTON_WIDTH = 28;
constexpr int FIELD_TEXT_INSET = 8;
// The gap between a check box and its text.
constexpr int CHECK_TEXT_SPACING = 6;

bool is_check_box(const QWidget* widget) {
    // A property that was never set comes back as an invalid QVariant, so the mere presence of the
    // side is the test, whatever its value.
    return widget && widget->property(CHECK_SIDE).isValid();
}

bool is_dropdown(const QWidget* widget) {
    return widget && widget->property(DROPDOWN).toBool();
}

// A missing key throws, but text that Qt cannot read as a colour only yields an invalid QColor.
QColor theme_color(const ThemeTable& table, std::string_view key) {
    return QColor(to_qstring(table.text(key)));
}

// The tick, as two strokes inside `box`.
void draw_tick(QPainter& painter, const QRectF& box, const QColor& color) {
    // The points are fractions of the box, so the tick scales with it. In a 16 pixel box at the
    // origin it runs from (3.84, 8.32) through (6.72, 11.2) to (12.16, 5.12).
    const double w = box.width();
    const double h = box.height();
    QPainterPath tick;
    tick.moveTo(box.left() + w * 0.24, box.top() + h * 0.52);
    tick.lineTo(box.left() + w * 0.42, box.top() + h * 0.70);
    tick.lineTo(box.left() + w * 0.76, box.top() + h * 0.32);
    // An eighth of the width, 2 pixels for a side of 16; below a side of 12 the minimum of 1.5
    // keeps the stroke visible.
    painter.setPen(QPen(color, std::max(1.5, w / 8.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(tick);
}

// A downward triangle centred in `area`.
void draw_arrow(QPainter& painter, const QRectF& area, const QColor& color) {
    // The triangle is 9 pixels wide and 5 high whatever the size of the area. The painter's pen
    // and brush are left changed, so the caller has to save and restore them.
    const QPointF c = area.center();
    QPainterPath arrow;
    arrow.moveTo(c.x() - 4.5, c.y() - 2.0);
    arrow.lineTo(c.x() + 4.5, c.y() - 2.0);
    arrow.lineTo(c.x(), c.y() + 3.0);
    arrow.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(arrow);
}

}  // namespace

ThemeStyle& ThemeStyle::instance() {
    // Lives as long as the process: widgets may still refer to it while they are torn down.
    static ThemeStyle* style = new ThemeStyle;
    return *style;
}

// A side of 0 or less means the default of 16. For the radius 0 is a real value, square corners,
// and only a negative one means the theme's 4.
void ThemeStyle::adopt_check_box(QWidget& check_box, int side, int radius) {
    check_box.setProperty(CHECK_SIDE, side > 0 ? side : CHECK_SIDE_DEFAULT);
    check_box.setProperty(CHECK_RADIUS,
                          radius >= 0 ? radius : CHECKBOX_STYLES().number("corner_radius"));
    // Makes Qt repaint the box when the pointer enters or leaves, which the hover fill depends on.
    check_box.setAttribute(Qt::WA_Hover);
    // Comes after the properties because setStyle polishes the widget again, and the style
    // recognises it only by its marks. setStyle takes no ownership, so many widgets can share the
    // one instance.
    check_box.setStyle(&instance());
}

// On the application's own style (Fusion), whatever the platform's native one is.
ThemeStyle::ThemeStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))),
      _check{theme_color(CHECKBOX_STYLES(), "fg_color"),
             theme_color(CHECKBOX_STYLES(), "hover_color"),
             theme_color(CHECKBOX_STYLES(), "border_color"),
             theme_color(CHECKBOX_STYLES(), "checkmark_color")},
      _focus{QColor(to_qstring(color("border_focus"))), QColor(to_qstring(color("text_primary")))},
      _dropdown{theme_color(DROPDOWN_STYLES(), "fg_color"),
                theme_color(DROPDOWN_STYLES(), "button_color"),
                theme_color(DROPDOWN_STYLES(), "button_hover_color"),
                theme_color(DROPDOWN_STYLES(), "text_color")},
      _check_border_width(theme_metric("border_width_focus")),
      _focus_width(theme_metric("border_width_focus")),
      _dropdown_radius(DROPDOWN_STYLES().number("corner_radius")) {}

void ThemeStyle::adopt_dropdown(QWidget& dropdown) {
    dropdown.setProperty(DROPDOWN, true);
    dropdown.setAttribute(Qt::WA_Hover);
    dropdown.setStyle(&instance());
}

void ThemeStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                               QPainter* painter, const QWidget* widget) const {
    if (element == PE_IndicatorCheckBox && is_check_box(widget)) {
        _draw_check_indicator(*option, *painter, *widget);
        return;
    }
    // No focus rectangle on themed widgets: the look has none.
    if (element == PE_FrameFocusRect && (is_check_box(widget) || is_dropdown(widget))) return;
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void ThemeStyle::_draw_check_indicator(const QStyleOption& option, QPainter& painter,
                                       const QWidget& widget) const {
    const bool checked = option.state & State_On;
    // A disabled box does not light up under the pointer.
    const bool hovered = (option.state & State_MouseOver) && (option.state & State_Enabled);
    const double border_width = _check_border_width;
    const double radius = widget.property(CHECK_RADIUS).toInt();
    // A pen is centred on the edge it follows, so the box is pulled in by half the border: with a
    // border of 2, a 16 pixel rectangle becomes 14 wide and the outline ends exactly at its edge.
    const QRectF box =
        QRectF(option.rect)
            .adjusted(border_width / 2, border_width / 2, -border_width / 2, -border_width / 2);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = Qt::transparent;
    QColor outline = _check.border;
    // Hover is tested before the tick, so a ticked box also takes the hover fill; its tick is
    // still drawn further down.
    if (hovered) {
        fill = _check.hover;
        outline = fill;
    } else if (checked) {
        fill = _check.fill;
        outline = fill;
    }
    // The keyboard focus: a white outline, which shows on the empty box and on the gold one
    // alike, and stays as Space ticks the box.
    if (option.state & State_HasFocus) outline = _focus.on_mark;
    // Qt draws a pen of width 0 as a one pixel line, so having no border needs an explicit NoPen.
    painter.setPen(border_width > 0 ? QPen(outline, border_width) : QPen(Qt::NoPen));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, radius, radius);
    if (checked) draw_tick(painter, QRectF(option.rect), _check.checkmark);
    painter.restore();
}

void ThemeStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                    QPainter* painter, const QWidget* widget) const {
    // Covers only the field and its arrow button. QComboBox paints the current text as a separate
    // control element, which stays with the base style.
    if (control == CC_ComboBox && is_dropdown(widget)) {
        _draw_dropdown(*option, *painter);
        return;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

void ThemeStyle::_draw_dropdown(const QStyleOptionComplex& option, QPainter& painter) const {
    const double radius = _dropdown_radius;
    const bool hovered = (option.state & State_MouseOver) && (option.state & State_Enabled);
    const QRectF field = QRectF(option.rect);
    // Passing no widget works because subControlRect treats a null widget as a themed drop-down.
    const QRectF button = QRectF(subControlRect(CC_ComboBox, &option, SC_ComboBoxArrow, nullptr));

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QPainterPath outline;
    outline.addRoundedRect(field, radius, radius);
    painter.setBrush(_dropdown.field);
    painter.drawPath(outline);
    // The arrow button shares the field's rounded right end.
    QPainterPath button_area;
    button_area.addRect(button);
    painter.setBrush(hovered ? _dropdown.button_hover : _dropdown.button);
    // Cutting the button's rectangle with the field's outline rounds its right corners and leaves
    // its left edge straight.
    painter.drawPath(outline.intersected(button_area));
    draw_arrow(painter, button, _dropdown.arrow);
    if (option.state & State_HasFocus) {
        // The focus outline runs round the field and joins the gold arrow button.
        const double inset = _focus_width / 2.0;
        painter.setPen(QPen(_focus.mark, _focus_width));
        // draw_arrow leaves its colour as the brush; without this reset the focus outline would
        // fill the whole field with it.
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(field.adjusted(inset, inset, -inset, -inset), radius, radius);
    }
    painter.restore();
}

QRect ThemeStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                 SubControl sub_control, const QWidget* widget) const {
    // A null widget counts as themed here, unlike in the other overrides, because _draw_dropdown
    // asks without one.
    if (control != CC_ComboBox || (widget && !is_dropdown(widget)))
        return QProxyStyle::subControlRect(control, option, sub_control, widget);
    const QRect r = option->rect;
    switch (sub_control) {
        case SC_ComboBoxArrow:
            // QRect::right() is left + width - 1, hence the + 1: a field 200 wide starting at 0
            // has its button at 199 - 28 + 1 = 172, covering 172 to 199.
            return QRect(r.right() - ARROW_BUTTON_WIDTH + 1, r.top(), ARROW_BUTTON_WIDTH,
                         r.height());
        case SC_ComboBoxEditField:
            // The inset is taken off both sides: in that field the text starts at 8 and is 200 -
            // 16 - 28 = 156 wide, ending 8 pixels before the button.
            return QRect(r.left() + FIELD_TEXT_INSET, r.top(),
                         r.width() - FIELD_TEXT_INSET * 2 - ARROW_BUTTON_WIDTH, r.height());
        case SC_ComboBoxFrame:
        case SC_ComboBoxListBoxPopup:
            return r;
        default:
            return QProxyStyle::subControlRect(control, option, sub_control, widget);
    }
}

int ThemeStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                            const QWidget* widget) const {
    if (is_check_box(widget)) {
        // One side answers for width and height, which keeps the box square. Qt lays out the
        // indicator with these values, and the resulting rectangle is what _draw_check_indicator
        // fills.
        if (metric == PM_IndicatorWidth || metric == PM_IndicatorHeight)
            return widget->property(CHECK_SIDE).toInt();
        if (metric == PM_CheckBoxLabelSpacing) return CHECK_TEXT_SPACING;
    }
    return QProxyStyle::pixelMetric(metric, option, widget);
}

int ThemeStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                          QStyleHintReturn* return_data) const {
    if (is_dropdown(widget)) {
        // A plain list below the field rather than a menu laid over it.
        if (hint == SH_ComboBox_Popup) return 0;
        // The wheel scrolls the column: passing over the drop-down must not pick a profile,
        // which would load it over unsaved edits.
        if (hint == SH_ComboBox_AllowWheelScrolling) return 0;
    }
    return QProxyStyle::styleHint(hint, option, widget, return_data);
}

}  // namespace dravolin::gui
