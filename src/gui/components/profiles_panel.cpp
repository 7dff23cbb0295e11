#include "gui/components/profiles_panel.hpp"

#include <algorithm>

#include <QAbstractItemView>
#include <QComboBox>
#include <QGridLayout>
#include <QLayout>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>

#include "gui/components/elided_label.hpp"
#include "gui/components/section_header.hpp"
#include "gui/support/callback.hpp"
#include "gui/support/keyboard_focus.hpp"
#include "gui/support/padding.hpp"
#include "gui/theme/style_sheets.hpp"
#include "gui/theme/theme.hpp"
#include "profiles/profile_name_display.hpp"

namespace dravolin::gui {

namespace {

constexpr int DROPDOWN_WIDTH = 150;
// Narrower only when the column has no room for the full width.
constexpr int DROPDOWN_MIN_WIDTH = 90;
constexpr int ROW_HEIGHT = 32;
constexpr int BUTTON_WIDTH = 70;
// Below the lower row of buttons: the panel's end, or the notice with a smaller gap around it.
constexpr int LOWER_ROW_GAP = 15;
constexpr int NOTICE_GAP_ABOVE = 6;
constexpr int NOTICE_GAP_BELOW = 9;

const QString SAVE_TIP = QStringLiteral("Saves the current settings under the profile shown.");
const QString DELETE_TIP = QStringLiteral("Deletes the profile shown.");
const QString SAVE_AS_TIP = QStringLiteral("Saves the current settings under a new name.");
const QString OPEN_FOLDER_TIP = QStringLiteral("Opens the folder that holds the profile files.");

// The profile name of an entry, as the callbacks get it; the text shown is its escaped form.
constexpr int NAME_ROLE = Qt::UserRole;
// Set on an entry whose file cannot be read.
constexpr int UNREADABLE_ROLE = Qt::UserRole + 1;

// Marks an unreadable file's entry in the opened list as the key list marks a name it cannot
// press: muted text in a dashed outline of the warning colour.
class MarkedEntryDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        if (!index.data(UNREADABLE_ROLE).toBool()) return;
        const qreal line = theme_metric("border_width");
        const qreal radius = theme_metric("corner_radius_small");
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(QColor(to_qstring(color("status_paused"))), line, Qt::DashLine));
        painter->setBrush(Qt::NoBrush);
        const qreal inset = line / 2 + 1;
        painter->drawRoundedRect(QRectF(option.rect).adjusted(inset, inset, -inset, -inset), radius,
                                 radius);
        painter->restore();
    }
};

std::vector<std::string> or_default(std::vector<std::string> profiles) {
    if (profiles.empty()) profiles.push_back("Default");
    return profiles;
}

}  // namespace

ProfilesPanel::ProfilesPanel(QWidget* parent, std::vector<std::string> profiles,
                             Callbacks callbacks)
    : QFrame(parent),
      on_profile_select(std::move(callbacks.on_profile_select)),
      on_save(std::move(callbacks.on_save)),
      on_save_as(std::move(callbacks.on_save_as)),
      on_delete(std::move(callbacks.on_delete)),
      on_open_folder(std::move(callbacks.on_open_folder)),
      _profiles(or_default(std::move(profiles))),
      _profile_dropdown(new QComboBox),
      _save_button(new QPushButton(QStringLiteral("Save"))),
      _delete_button(new QPushButton(QStringLiteral("Delete"))),
      _save_as_button(new QPushButton(QStringLiteral("Save as..."))),
      _open_folder_button(new QPushButton(QStringLiteral("Open profiles folder"))),
      _notice(new ElidedLabel) {
    QGridLayout* grid = panel_grid_with_header(*this, QStringLiteral("PROFILES"), 3);

    style_dropdown(*_profile_dropdown, theme_font("size_normal"));
    describe(*_profile_dropdown, QStringLiteral("Profile"),
             QStringLiteral("The profile shown; pick another to load it."));
    _profile_dropdown->setFixedHeight(ROW_HEIGHT);
    _profile_dropdown->setMinimumWidth(DROPDOWN_MIN_WIDTH);
    _profile_dropdown->setMaximumWidth(DROPDOWN_WIDTH);
    _profile_dropdown->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _profile_dropdown->view()->setItemDelegate(new MarkedEntryDelegate(_profile_dropdown));
    _refresh_choices(_profiles.front());
    // No alignment: the cell's width up to the maximum, not the content's.
    add_padded(*grid, _profile_dropdown, 1, 0, {15, 0, 15, 15});
    // `activated` is the user's pick, also of the name already shown.
    connect(_profile_dropdown, &QComboBox::activated, this, [this](int index) {
        notify(on_profile_select,
               _profile_dropdown->itemData(index, NAME_ROLE).toString().toStdString());
    });

    _build_buttons();
    add_padded(*grid, _save_button, 1, 1, {5, 0, 5, 15});
    add_padded(*grid, _delete_button, 1, 2, {0, 0, 15, 15});
    // Below Save and Delete, as wide as both: the row has no room for a third button beside
    // them at the window's size.
    _lower_row[1] = padded(_save_as_button, {5, 0, 15, LOWER_ROW_GAP});
    grid->addLayout(_lower_row[1], 2, 1, 1, 2);
    // Beside Save as, under the drop-down: the row's free cell.
    _lower_row[0] = padded(_open_folder_button, {15, 0, 15, LOWER_ROW_GAP});
    grid->addLayout(_lower_row[0], 2, 0);

    // In the paused amber: a warning, not a failure of the run.
    style_label(*_notice, "status_paused", theme_font("size_small"));
    // Under Save as: one line that keeps the controls in view. In a row of its own, hidden with
    // its padding, so that the panel without a notice keeps its height.
    _notice_row = new QWidget;
    _notice_row->setLayout(padded(_notice, {15, 0, 15, NOTICE_GAP_BELOW}));
    _notice_row->hide();
    grid->addWidget(_notice_row, 3, 0, 1, 3);
}

void ProfilesPanel::_build_buttons() {
    const FontSpec font = theme_font("size_normal", "weight_bold");
    style_button(*_save_button, "primary", font);
    style_button(*_delete_button, "danger", font);
    style_button(*_save_as_button, "secondary", font);
    for (QPushButton* button : {_save_button, _delete_button})
        button->setFixedSize(BUTTON_WIDTH, ROW_HEIGHT);
    _save_as_button->setFixedHeight(ROW_HEIGHT);
    describe(*_save_button, QStringLiteral("Save profile"), SAVE_TIP);
    describe(*_delete_button, QStringLiteral("Delete profile"), DELETE_TIP);
    describe(*_save_as_button, QStringLiteral("Save as a new profile"), SAVE_AS_TIP);
    connect(_save_button, &QPushButton::clicked, this,
            [this] { notify(on_save, get_current_profile()); });
    connect(_delete_button, &QPushButton::clicked, this,
            [this] { notify(on_delete, get_current_profile()); });
    connect(_save_as_button, &QPushButton::clicked, this, [this] { notify(on_save_as); });

    style_button(*_open_folder_button, "secondary", theme_font("size_small"));
    _open_folder_button->setFixedHeight(ROW_HEIGHT);
    _open_folder_button->setMinimumWidth(DROPDOWN_MIN_WIDTH);
    _open_folder_button->setMaximumWidth(DROPDOWN_WIDTH);
    _open_folder_button->setEnabled(false);  // until the folder is known
    describe(*_open_folder_button, QStringLiteral("Open profiles folder"), OPEN_FOLDER_TIP);
    connect(_open_folder_button, &QPushButton::clicked, this, [this] { notify(on_open_folder); });
}

void ProfilesPanel::set_profiles(std::vector<std::string> profiles,
                                 std::map<std::string, std::string> unreadable) {
    const std::string shown = get_current_profile();
    _profiles = or_default(std::move(profiles));
    _unreadable = std::move(unreadable);
    _refresh_choices(shown);
}

std::string ProfilesPanel::unreadable_reason(const std::string& name) const {
    const auto it = _unreadable.find(name);
    return it == _unreadable.end() ? std::string() : it->second;
}

void ProfilesPanel::set_current_profile(const std::string& name) {
    if (_offers(name)) _show(name);
}

// The entry's label, not its text: the text may carry the mark of a change.
std::string ProfilesPanel::get_current_profile() const {
    // A name no longer among the choices is shown as the placeholder of an empty selection.
    const int index = _profile_dropdown->currentIndex();
    if (index < 0) return _unlisted_shown;
    return _profile_dropdown->itemData(index, NAME_ROLE).toString().toStdString();
}

void ProfilesPanel::add_profile(const std::string& name) {
    if (_offers(name)) return;
    const std::string shown = get_current_profile();
    _profiles.push_back(name);
    _refresh_choices(shown);
}

void ProfilesPanel::remove_profile(const std::string& name) {
    if (!_offers(name) || _profiles.size() < 2) return;
    _profiles.erase(std::find(_profiles.begin(), _profiles.end(), name));
    _refresh_choices(_profiles.front());
}

void ProfilesPanel::show_profile(const std::string& name) {
    _show(name);
}

// The notice takes most of its line from the gap below the buttons, so that the right column
// still shows everything without scrolling at the window's initial size.
void ProfilesPanel::set_notice(const std::string& text) {
    _notice->set_full_text(to_qstring(text));
    _notice_row->setVisible(!text.empty());
    for (QLayout* cell : _lower_row) {
        QMargins margins = cell->contentsMargins();
        margins.setBottom(text.empty() ? LOWER_ROW_GAP : NOTICE_GAP_ABOVE);
        cell->setContentsMargins(margins);
    }
}

std::string ProfilesPanel::notice() const {
    return _notice->full_text().toStdString();
}

void ProfilesPanel::set_folder(const std::string& folder, const std::string& note) {
    QString tip =
        folder.empty() ? QString() : QStringLiteral("Profiles folder: ") + to_qstring(folder);
    if (!note.empty()) tip += QStringLiteral("\n") + to_qstring(note);
    if (auto* header = findChild<SectionHeader*>()) header->setToolTip(tip);
    _open_folder_button->setToolTip(tip.isEmpty() ? OPEN_FOLDER_TIP : tip);
    _open_folder_button->setEnabled(!folder.empty());
}

// A blocked button's tip says why, in place of what it does.
void ProfilesPanel::set_saving_blocked(const std::string& reason) {
    const std::pair<QPushButton*, QString> buttons[] = {
        {_save_button, SAVE_TIP}, {_save_as_button, SAVE_AS_TIP}, {_delete_button, DELETE_TIP}};
    for (const auto& [button, tip] : buttons) {
        button->setEnabled(reason.empty());
        button->setToolTip(reason.empty() ? tip : to_qstring(reason));
    }
}

std::vector<QWidget*> ProfilesPanel::focus_chain() const {
    return {_profile_dropdown, _save_button, _delete_button, _open_folder_button, _save_as_button};
}

bool ProfilesPanel::_offers(const std::string& name) const {
    return std::find(_profiles.begin(), _profiles.end(), name) != _profiles.end();
}

void ProfilesPanel::_refresh_choices(const std::string& shown) {
    _profile_dropdown->clear();
    const QString muted = to_qstring(color("text_muted"));
    for (const std::string& name : _profiles) {
        _profile_dropdown->addItem(to_qstring(display_profile_name(name)), to_qstring(name));
        const std::string reason = unreadable_reason(name);
        if (reason.empty()) continue;
        const int index = _profile_dropdown->count() - 1;
        _profile_dropdown->setItemData(index, true, UNREADABLE_ROLE);
        _profile_dropdown->setItemData(index, QColor(muted), Qt::ForegroundRole);
        _profile_dropdown->setItemData(
            index, QStringLiteral("This file cannot be read: %1").arg(to_qstring(reason)),
            Qt::ToolTipRole);
    }
    _show(shown);
}

void ProfilesPanel::_show(const std::string& name) {
    const int index = _profile_dropdown->findData(to_qstring(name), NAME_ROLE,
                                                  Qt::MatchExactly | Qt::MatchCaseSensitive);
    _unlisted_shown = index < 0 ? name : std::string();
    _profile_dropdown->setCurrentIndex(index);
    _mark_shown();
}

void ProfilesPanel::set_modified(bool modified) {
    _modified = modified;
    _mark_shown();
}

QString ProfilesPanel::entry_text(const std::string& label, bool modified) {
    return to_qstring(display_profile_name(label)) +
           (modified ? QStringLiteral(" \u2022") : QString());
}

// Only the shown entry carries the mark; the others read as their labels.
void ProfilesPanel::_mark_shown() {
    const int shown = _profile_dropdown->currentIndex();
    for (int i = 0; i < _profile_dropdown->count(); ++i) {
        _profile_dropdown->setItemText(i, entry_text(_profiles[i], _modified && i == shown));
    }
    _profile_dropdown->setPlaceholderText(shown < 0 ? entry_text(_unlisted_shown, _modified)
                                                    : QString());
}

}  // namespace dravolin::gui
