/*
 * Paints check boxes and drop-downs that have opted in and passes other requests on to the Fusion
 * base. Adopting a widget writes a dynamic property on it and then installs the shared style; from
 * there Qt calls the overrides, which read that property to decide whether to answer themselves. A
 * check box carries its whole look in the property, so two boxes can differ, while a drop-down
 * carries only a flag and takes its colours from DROPDOWN_STYLES at each paint. The style object
 * itself holds no per-widget state.
 */
#include "gui/theme_style.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>
#include <QVariantMap>
#include <QWidget>

#include "gui/style_sheets.hpp"
#include "gui/theme.hpp"

namespace dravolin::gui {

namespace {

// Names of the dynamic properties that mark a widget as adopted. The adopt functions write them
// and the overrides read them back, so both sides must use the same constant.
constexpr const char* CHECK_LOOK = "dravolin_check_look";
constexpr const char* DROPDOWN = "dravolin_dropdown";
// The drop-down's arrow button width and the field's text inset.
constexpr int ARROW_BUTTON_WIDTH = 28;
// Applied on both sides of the text, so it counts twice in the edit field's width.
constexpr int FIELD_TEXT_INSET = 8;
// The gap between a check box and its text.
constexpr int CHECK_TEXT_SPACING = 6;

// A null widget or one without the property gives an empty map, which the callers take as "not an
// adopted check box".
QVariantMap check_look_of(const QWidget* widget) {
    return widget ? widget->property(CHECK_LOOK).toMap() : QVariantMap{};
}

bool is_dropdown(const QWidget* widget) {
    return widget && widget->property(DROPDOWN).toBool();
}

// Colours are stored as text and parsed at each paint; text that QColor cannot parse gives an
// invalid colour, not an error.
QColor look_color(const QVariantMap& look, const char* key) {
    return QColor(look.value(key).toString());
}

QColor theme_color(const ThemeTable& table, std::string_view key) {
    return QColor(QString::fromStdString(table.text(key)));
}

// The tick, as two strokes inside `box`.
void draw_tick(QPainter& painter, const QRectF& box, const QColor& color) {
    // The points are fractions of the box, so the tick scales with it: in a 20 pixel box at the
    // origin it runs from (4.8, 10.4) down to (8.4, 14) and up to (15.2, 6.4).
    const double w = box.width();
    const double h = box.height();
    QPainterPath tick;
    tick.moveTo(box.left() + w * 0.24, box.top() + h * 0.52);
    tick.lineTo(box.left() + w * 0.42, box.top() + h * 0.70);
    tick.lineTo(box.left() + w * 0.76, box.top() + h * 0.32);
    // An eighth of the box, but at least 1.5 pixels so that the tick stays visible in small boxes:
    // 24 pixels give a 3 pixel stroke, and below 12 the minimum applies.
    painter.setPen(QPen(color, std::max(1.5, w / 8.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(tick);
}

// A downward triangle centred in `area`.
void draw_arrow(QPainter& painter, const QRectF& area, const QColor& color) {
    // The arrow has a fixed size, 9 pixels wide and 5 high, whatever the area measures.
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

void ThemeStyle::adopt_check_box(QWidget& check_box, const CheckBoxLook& look) {
    check_box.setProperty(CHECK_LOOK,
                          QVariantMap{{"fill", QString::fromStdString(look.fill)},
                                      {"hover", QString::fromStdString(look.hover)},
                                      {"border", QString::fromStdString(look.border)},
                                      {"checkmark", QString::fromStdString(look.checkmark)},
                                      {"radius", look.radius},
                                      {"border_width", look.border_width},
                                      {"size", look.indicator_size}});
    // Has Qt repaint the widget when the mouse enters or leaves, which the hover colour depends
    // on.
    check_box.setAttribute(Qt::WA_Hover);
    // Comes after the property, so the look is already there when the new style is asked for
    // sizes. QWidget::setStyle takes no ownership, so many widgets can share the one instance.
    check_box.setStyle(&instance());
}

// On the application's own style (Fusion), whatever the platform's native one is.
ThemeStyle::ThemeStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void ThemeStyle::adopt_dropdown(QWidget& dropdown) {
    dropdown.setProperty(DROPDOWN, true);
    dropdown.setAttribute(Qt::WA_Hover);
    dropdown.setStyle(&instance());
}

void ThemeStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                               QPainter* painter, const QWidget* widget) const {
    // A look that is not empty also proves that the widget is not null, which the dereference
    // below relies on.
    if (element == PE_IndicatorCheckBox && !check_look_of(widget).isEmpty()) {
        _draw_check_indicator(*option, *painter, *widget);
        return;
    }
    // No focus rectangle on themed widgets: the look has none.
    if (element == PE_FrameFocusRect && (!check_look_of(widget).isEmpty() || is_dropdown(widget)))
        return;
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void ThemeStyle::_draw_check_indicator(const QStyleOption& option, QPainter& painter,
                                       const QWidget& widget) const {
    const QVariantMap look = check_look_of(&widget);
    const bool checked = option.state & State_On;
    const bool hovered = (option.state & State_MouseOver) && (option.state & State_Enabled);
    // Held as a double so that halving an odd width keeps the half pixel. A pen is centred on its
    // path, so the box shrinks by half the border on each side: with a 3 pixel border it moves in
    // by 1.5 and the stroke ends at the edge of option.rect.
    const double border_width = look.value("border_width").toInt();
    const double radius = look.value("radius").toInt();
    const QRectF box =
        QRectF(option.rect)
            .adjusted(border_width / 2, border_width / 2, -border_width / 2, -border_width / 2);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = Qt::transparent;
    QColor outline = look_color(look, "border");
    // Hover is tested first, so a checked box under the mouse takes the hover fill and keeps its
    // tick. With neither state only the border shows.
    if (hovered) {
        fill = look_color(look, "hover");
        outline = fill;
    } else if (checked) {
        fill = look_color(look, "fill");
        outline = fill;
    }
    // A QPen of width 0 still draws a one pixel line, so a look without a border needs NoPen.
    painter.setPen(border_width > 0 ? QPen(outline, border_width) : QPen(Qt::NoPen));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, radius, radius);
    if (checked) draw_tick(painter, QRectF(option.rect), look_color(look, "checkmark"));
    painter.restore();
}

void ThemeStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                    QPainter* painter, const QWidget* widget) const {
    // Only the field and its arrow are painted here. QComboBox draws its current text in a
    // separate step, which goes to the base style.
    if (control == CC_ComboBox && is_dropdown(widget)) {
        _draw_dropdown(*option, *painter);
        return;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

void ThemeStyle::_draw_dropdown(const QStyleOptionComplex& option, QPainter& painter) const {
    const ThemeTable& styles = DROPDOWN_STYLES();
    const double radius = styles.number("corner_radius");
    const bool hovered = (option.state & State_MouseOver) && (option.state & State_Enabled);
    const QRectF field = QRectF(option.rect);
    // The null widget is deliberate: subControlRect takes a combo box without a widget as a themed
    // drop-down, so the button is drawn where the geometry puts it.
    const QRectF button = QRectF(subControlRect(CC_ComboBox, &option, SC_ComboBoxArrow, nullptr));

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QPainterPath outline;
    outline.addRoundedRect(field, radius, radius);
    painter.setBrush(theme_color(styles, "fg_color"));
    painter.drawPath(outline);
    // The arrow button shares the field's rounded right end.
    QPainterPath button_area;
    // A plain rectangle cut to the field's outline: the right corners come out rounded and the
    // left edge stays straight.
    button_area.addRect(button);
    painter.setBrush(theme_color(styles, hovered ? "button_hover_color" : "button_color"));
    painter.drawPath(outline.intersected(button_area));
    draw_arrow(painter, button, theme_color(styles, "text_color"));
    painter.restore();
}

QRect ThemeStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                 SubControl sub_control, const QWidget* widget) const {
    // A null widget gets the themed geometry, as _draw_dropdown passes none; only a widget known
    // not to be a drop-down goes to the base.
    if (control != CC_ComboBox || (widget && !is_dropdown(widget)))
        return QProxyStyle::subControlRect(control, option, sub_control, widget);
    const QRect r = option->rect;
    switch (sub_control) {
        case SC_ComboBoxArrow:
            // QRect::right() is the last pixel inside, hence the + 1: for a field 140 wide at x 0
            // the button starts at 139 - 28 + 1 = 112 and ends at 139.
            return QRect(r.right() - ARROW_BUTTON_WIDTH + 1, r.top(), ARROW_BUTTON_WIDTH,
                         r.height());
        case SC_ComboBoxEditField:
            // In the same 140 pixel field the text gets 140 - 16 - 28 = 96 pixels, from 8 to 103,
            // which leaves 8 free before the button.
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
    const QVariantMap look = check_look_of(widget);
    if (!look.isEmpty()) {
        // Both metrics return the one stored size, so the indicator is square.
        if (metric == PM_IndicatorWidth || metric == PM_IndicatorHeight)
            return look.value("size").toInt();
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
