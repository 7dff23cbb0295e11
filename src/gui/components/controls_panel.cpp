#include "gui/components/controls_panel.hpp"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "gui/components/section_header.hpp"
#include "gui/run_status.hpp"
#include "gui/support/callback.hpp"
#include "gui/support/padding.hpp"
#include "gui/theme/style_sheets.hpp"
#include "gui/theme/theme.hpp"

namespace dravolin::gui {

namespace {

constexpr int BUTTON_WIDTH = 140;
constexpr int BUTTON_HEIGHT = 40;
constexpr int BUTTON_GAP = 15;
constexpr int BUTTON_TEXT_INSET = 6;
// The default toggle key.
constexpr const char* DEFAULT_HINT = "F6";

QString button_text(const char* symbol_and_word, const std::optional<std::string>& key_name) {
    QString text = to_qstring(symbol_and_word);
    if (key_name && !key_name->empty()) text += QStringLiteral(" (%1)").arg(to_qstring(*key_name));
    return text;
}

// The label names the toggle key where it fits in the button; a longer name ("MOUSE_MIDDLE")
// goes to the tool tip instead of being cut at both ends.
void show_hint(QPushButton& button, const char* symbol_and_word,
               const std::optional<std::string>& key_name) {
    const QString full = button_text(symbol_and_word, key_name);
    const bool fits =
        QFontMetrics(button.font()).horizontalAdvance(full) <= BUTTON_WIDTH - 2 * BUTTON_TEXT_INSET;
    button.setText(fits ? full : to_qstring(symbol_and_word));
    button.setToolTip(fits ? QString() : full);
}

}  // namespace

ControlsPanel::ControlsPanel(QWidget* parent, Callback on_start, Callback on_stop)
    : QFrame(parent),
      on_start(std::move(on_start)),
      on_stop(std::move(on_stop)),
      _start_button(new QPushButton),
      _stop_button(new QPushButton),
      _status_label(new QLabel),
      _detail_label(new QLabel) {
    QGridLayout* grid = panel_grid_with_header(*this, QStringLiteral("CONTROLS"));
    auto* row = new QFrame;
    _build_buttons(*row);
    // The buttons' own tips name a toggle key cut from their labels; over the rest of them the
    // row's tip shows.
    row->setToolTip(
        QStringLiteral("Start or stop spamming; the toggle hotkey does the same from "
                       "any window."));
    add_padded(*grid, row, 1, 0, {0, 0, 0, 10}, Qt::AlignHCenter);

    _status_label->setFont(make_font(get_label_style(true).font));
    _set_status_tone("text_muted");
    _status_label->setText(QStringLiteral("Status: Stopped"));
    add_padded(*grid, _status_label, 2, 0, {0, 0, 0, 0}, Qt::AlignHCenter);
    _build_detail();
    // Its line takes the room the status line kept below itself: the column is no taller.
    add_padded(*grid, _detail_label, 3, 0, {0, 0, 0, 2}, Qt::AlignHCenter);
    set_hotkey_hint(std::string(DEFAULT_HINT));
}

void ControlsPanel::_build_buttons(QWidget& row) {
    const FontSpec font = theme_font("size_normal", "weight_bold");
    style_button(*_start_button, "start", font);
    style_button(*_stop_button, "danger", font);
    auto* layout = new QHBoxLayout(&row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(BUTTON_GAP);
    for (QPushButton* button : {_start_button, _stop_button}) {
        button->setFixedSize(BUTTON_WIDTH, BUTTON_HEIGHT);
        layout->addWidget(button);
    }
    _start_button->setAccessibleName(QStringLiteral("Start spamming"));
    _stop_button->setAccessibleName(QStringLiteral("Stop spamming"));
    connect(_start_button, &QPushButton::clicked, this, [this] { notify(on_start); });
    connect(_stop_button, &QPushButton::clicked, this, [this] { notify(on_stop); });
}

// Its line is kept while empty, so the panel does not jump as a run starts and stops.
void ControlsPanel::_build_detail() {
    _detail_label->setFont(make_font(theme_font("size_small")));
    set_label_tone(*_detail_label, "text_muted");
    _detail_label->setMinimumHeight(QFontMetrics(_detail_label->font()).height());
    _detail_label->setAccessibleName(QStringLiteral("Run figures"));
}

void ControlsPanel::set_detail(const std::string& detail) {
    _detail_label->setText(to_qstring(detail));
}

std::string ControlsPanel::detail_text() const {
    return _detail_label->text().toStdString();
}

void ControlsPanel::set_status(const std::string& status,
                               const std::optional<std::string>& text_color) {
    _status_label->setText(QStringLiteral("Status: %1").arg(to_qstring(status)));
    if (text_color && !text_color->empty()) {
        _status_color = *text_color;
        set_label_color(*_status_label, _status_color);
    }
}

void ControlsPanel::set_running(const std::string& note) {
    set_status(running_text(note));
    _set_status_tone("status_running");
    enable_buttons(false, true);
}

void ControlsPanel::set_stopped() {
    set_status("Stopped");
    _set_status_tone("status_stopped");
    enable_buttons(true, false);
}

void ControlsPanel::set_paused(const std::string& reason) {
    set_status(paused_text(reason));
    _set_status_tone("status_paused");
}

void ControlsPanel::_set_status_tone(const char* tone) {
    _status_color = color(tone);
    set_label_tone(*_status_label, tone);
}

void ControlsPanel::enable_buttons(bool start, bool stop) {
    _start_button->setEnabled(start);
    _stop_button->setEnabled(stop);
}

void ControlsPanel::set_hotkey_hint(const std::optional<std::string>& key_name) {
    show_hint(*_start_button, "▶ START", key_name);
    show_hint(*_stop_button, "■ STOP", key_name);
}

std::vector<QWidget*> ControlsPanel::focus_chain() const {
    return {_start_button, _stop_button};
}

std::string ControlsPanel::status_text() const {
    return _status_label->text().toStdString();
}

}  // namespace dravolin::gui
