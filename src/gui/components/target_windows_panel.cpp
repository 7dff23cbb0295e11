#include "gui/components/target_windows_panel.hpp"

#include <algorithm>

#include <QCheckBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "gui/components/section_header.hpp"
#include "gui/support/callback.hpp"
#include "gui/support/keyboard_focus.hpp"
#include "gui/support/padding.hpp"
#include "gui/theme/style_sheets.hpp"
#include "gui/theme/theme.hpp"

namespace dravolin::gui {

namespace {

constexpr int ENTRY_HEIGHT = 35;

}  // namespace

TargetWindowsPanel::TargetWindowsPanel(QWidget* parent, const std::string& target_windows,
                                       bool pause_on_unfocus, ChangeCallback on_change)
    : QFrame(parent),
      on_change(std::move(on_change)),
      _target_entry(new QLineEdit),
      _pause_checkbox(new QCheckBox),
      // What an empty field means, with an example of what to type: a game's name alone
      // reads as if it were set.
      _placeholder(QStringLiteral("Every window, or e.g. Diablo IV")) {
    QGridLayout* grid = panel_grid_with_header(*this, QStringLiteral("FOCUS & TIMING"));
    auto* description = new QLabel(QStringLiteral("Target windows (comma-separated):"));
    style_label(*description, "text_muted", theme_font("size_small"));
    add_padded(*grid, description, 1, 0, {15, 0, 15, 5}, Qt::AlignLeft);

    style_entry(*_target_entry, theme_font("size_normal"));
    _target_entry->setFixedHeight(ENTRY_HEIGHT);
    _target_entry->setPlaceholderText(_placeholder);
    _target_entry->installEventFilter(this);
    describe(*_target_entry, QStringLiteral("Target windows"),
             QStringLiteral("Parts of window titles, separated by commas; spamming pauses while "
                            "none of them is in front. Empty means every window."));
    add_padded(*grid, _target_entry, 2, 0, {15, 0, 15, 10});

    style_check_box(*_pause_checkbox, theme_font("size_normal"));
    _pause_checkbox->setChecked(pause_on_unfocus);
    add_padded(*grid, _pause_checkbox, 3, 0, {15, 0, 15, 15}, Qt::AlignLeft);

    if (!target_windows.empty()) set_target_windows(target_windows);
    _show_what_empty_means();
    connect(_target_entry, &QLineEdit::textChanged, this, [this] { _show_what_empty_means(); });
    connect(_target_entry, &QLineEdit::returnPressed, this, [this] { _notify_change(); });
    // `clicked` comes from the user only, after the flag has flipped; setChecked sends none.
    connect(_pause_checkbox, &QCheckBox::clicked, this, [this] { _notify_change(); });
}

TargetWindowsPanel::~TargetWindowsPanel() {
    // The entry may lose the focus while it is torn down; that is no user's edit.
    _target_entry->removeEventFilter(this);
}

bool TargetWindowsPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _target_entry) {
        if (event->type() == QEvent::FocusIn) {
            _target_entry->setPlaceholderText(QString());
        } else if (event->type() == QEvent::FocusOut) {
            _target_entry->setPlaceholderText(_placeholder);
            // A context menu takes the focus only for a moment; the user has not left.
            if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
                _notify_change();
        }
    }
    return QFrame::eventFilter(watched, event);
}

// The check box's label says what it does now: with no target (blanks and commas alone name
// none either) only this program's own window pauses spamming, which a player who reads the
// ticked box as "only in the game" must see.
void TargetWindowsPanel::_show_what_empty_means() {
    const QString text = _target_entry->text();
    const bool no_target = std::all_of(text.begin(), text.end(), [](QChar character) {
        return character.isSpace() || character == QLatin1Char(',');
    });
    _pause_checkbox->setText(no_target ? QStringLiteral("No target: only this window pauses")
                                       : QStringLiteral("Pause when no target window is in front"));
    describe(*_pause_checkbox, _pause_checkbox->text(),
             QStringLiteral("Pauses spamming while none of the target windows is in front. "
                            "Without a target every window gets the keys: only this program's "
                            "own window pauses them."));
}

void TargetWindowsPanel::_notify_change() {
    notify(on_change, get_target_windows(), get_pause_on_unfocus());
}

void TargetWindowsPanel::set_target_windows(const std::string& windows) {
    _target_entry->setText(to_qstring(windows));
}

void TargetWindowsPanel::set_pause_on_unfocus(bool enabled) {
    _pause_checkbox->setChecked(enabled);
}

std::string TargetWindowsPanel::get_target_windows() const {
    return _target_entry->text().toStdString();
}

bool TargetWindowsPanel::get_pause_on_unfocus() const {
    return _pause_checkbox->isChecked();
}

std::vector<QWidget*> TargetWindowsPanel::focus_chain() const {
    return {_target_entry, _pause_checkbox};
}

std::pair<std::string, bool> TargetWindowsPanel::get_settings() const {
    return {get_target_windows(), get_pause_on_unfocus()};
}

}  // namespace dravolin::gui
