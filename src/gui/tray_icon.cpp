#include "gui/tray_icon.hpp"

#include <QAction>
#include <QColor>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSystemTrayIcon>

#include "gui/session.hpp"
#include "gui/theme/theme.hpp"

namespace dravolin::gui {

namespace {

QColor theme_color(std::string_view key) {
    return QColor(to_qstring(color(key)));
}

std::string_view state_color_key(SpammerState state) {
    switch (state) {
        case SpammerState::RUNNING:
            return "status_running";
        case SpammerState::PAUSED:
            return "status_paused";
        case SpammerState::STOPPED:
            break;
    }
    return "status_stopped";
}

void fill_rounded(QPainter& painter, double left, double right, double radius, const QColor& fill) {
    QPainterPath path;
    path.addRoundedRect(QRectF(left, left, right - left, right - left), radius, radius);
    painter.fillPath(path, fill);
}

// The program's icon as its .ico shows it (a gold key cap with a start triangle on the dark
// ground), drawn in a unit square, and the state's dot in the lower right corner.
QPixmap draw_state_icon(SpammerState state, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size, size);
    fill_rounded(painter, 0.02, 0.98, 0.20, theme_color("border"));
    fill_rounded(painter, 0.06, 0.94, 0.17, theme_color("bg_panel"));
    const QColor gold = theme_color("accent_orange");
    fill_rounded(painter, 0.17, 0.83, 0.12, gold);
    fill_rounded(painter, 0.23, 0.77, 0.07, theme_color("bg_input"));
    QPainterPath triangle;
    triangle.addPolygon(QPolygonF({{0.40, 0.36}, {0.66, 0.50}, {0.40, 0.64}, {0.40, 0.36}}));
    painter.fillPath(triangle, gold);
    // A dark ring keeps the dot apart from the cap at 16 pixels.
    painter.setPen(QPen(theme_color("bg_dark"), 0.07));
    painter.setBrush(theme_color(state_color_key(state)));
    painter.drawEllipse(QPointF(0.74, 0.74), 0.22, 0.22);
    return pixmap;
}

}  // namespace

TrayIcon::TrayIcon(Session& session, QObject* parent)
    : QObject(parent),
      _session(session),
      _icon(new QSystemTrayIcon(this)),
      // A top-level menu: the tray does not own it.
      _menu(new QMenu()),
      _start_stop(_menu->addAction(QString())),
      // In the order of the states' values.
      _icons{state_icon(SpammerState::STOPPED), state_icon(SpammerState::RUNNING),
             state_icon(SpammerState::PAUSED)} {
    connect(_start_stop, &QAction::triggered, this, [this] {
        if (_session.status().state == SpammerState::STOPPED) {
            _session.start();
        } else {
            _session.stop();
        }
    });
    connect(_menu->addAction(QStringLiteral("Show window")), &QAction::triggered, this,
            &TrayIcon::show_window_requested);
    _menu->addSeparator();
    // The close box's path: stop, release everything, end with status 0.
    connect(_menu->addAction(QStringLiteral("Quit")), &QAction::triggered, &_session,
            &Session::quit);
    _icon->setContextMenu(_menu);
    connect(_icon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason why) {
                if (why == QSystemTrayIcon::Trigger || why == QSystemTrayIcon::DoubleClick) {
                    emit show_window_requested();
                }
            });
    connect(&_session, &Session::status_changed, this, &TrayIcon::_update);
    connect(&_session, &Session::figures_changed, this, &TrayIcon::_show_tool_tip);
    _update(_session.status());
    _icon->show();
}

TrayIcon::~TrayIcon() {
    delete _menu;
}

QIcon TrayIcon::state_icon(SpammerState state) {
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64}) icon.addPixmap(draw_state_icon(state, size));
    return icon;
}

void TrayIcon::_update(const RunStatus& status) {
    const SpammerState state = status.state;
    const std::optional<std::string>& key = status.toggle_key;
    QString action =
        state == SpammerState::STOPPED ? QStringLiteral("▶ Start") : QStringLiteral("■ Stop");
    if (key && !key->empty()) action += QStringLiteral(" (%1)").arg(to_qstring(*key));
    _start_stop->setText(action);
    _icon->setIcon(_icons.at(static_cast<std::size_t>(state)));
    _show_tool_tip();
}

// The status, and under it the run's figures: a player whose game fills the screen sees the
// pace and what is left of a limit there.
void TrayIcon::_show_tool_tip() {
    const std::string detail = run_detail_text(_session.figures());
    _icon->setToolTip(to_qstring(tray_tool_tip(_session.status(), detail)));
}

}  // namespace dravolin::gui
