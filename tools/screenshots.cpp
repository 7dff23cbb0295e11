// Renders the window's panels to PNG files, so their look can be checked by eye:
//   screenshots OUTPUT_DIR
// Each picture shows a panel on the window's background, at the width it has in a window of
// the initial size. Run with QT_QPA_PLATFORM=offscreen where there is no display, and with
// QT_SCALE_FACTOR=2 for pictures at twice the size.

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "gui/gui.hpp"

namespace {

using namespace dravolin::gui;

// A column's width in the window at its initial size: (750 - 15 - 7 - 7 - 15) / 2.
constexpr int COLUMN_WIDTH = 353;
// Room around a panel, as between the window's edge and its columns.
constexpr int MARGIN = 15;

// One picture: the file name and what to put on the window's background.
struct Shot {
    std::string file;
    std::function<QWidget*()> make;
    // Optional steps once the picture's widget is laid out and shown (hover, open lists).
    std::function<void(QWidget&)> after_show = {};
};

// Puts the pointer over `widget`, as a person would; one widget at a time.
void hover(QWidget& widget) {
    QCursor::setPos(widget.mapToGlobal(widget.rect().center()));
    QApplication::processEvents();
}

RightPanel* right_column(std::vector<std::string> profiles = {"Default", "Diablo IV"}) {
    auto* panel = new RightPanel(nullptr, std::move(profiles));
    panel->setFixedWidth(COLUMN_WIDTH);
    return panel;
}

QuickActionsPanel* quick_actions(bool spacebar, bool left_click, bool right_click) {
    auto* panel = new QuickActionsPanel(nullptr, spacebar, left_click, right_click);
    panel->setFixedWidth(COLUMN_WIDTH - 10);
    return panel;
}

QWidget* stopped_column() {
    auto* panel = right_column();
    panel->set_stopped();
    return panel;
}

std::vector<Shot> right_column_shots() {
    return {
        {"right_column_stopped.png", stopped_column},
        {"right_column_running.png",
         [] {
             auto* panel = right_column();
             panel->set_target_windows("Diablo IV, Path of Exile");
             panel->set_running();
             return panel;
         }},
        {"right_column_paused.png",
         [] {
             auto* panel = right_column();
             panel->set_target_windows("Diablo IV");
             panel->set_pause_on_unfocus(false);
             panel->set_running();
             panel->set_paused();
             return panel;
         }},
        {"right_column_built.png", [] { return right_column({}); }},
        {"right_column_hover_start.png", stopped_column,
         [](QWidget& host) {
             hover(*host.findChild<RightPanel*>()->controls_panel()->start_button());
         }},
        {"right_column_hover_save.png", stopped_column,
         [](QWidget& host) {
             hover(*host.findChild<RightPanel*>()->profiles_panel()->save_button());
         }},
        {"right_column_hover_dropdown.png", stopped_column,
         [](QWidget& host) {
             hover(*host.findChild<RightPanel*>()->profiles_panel()->profile_dropdown());
         }},
        {"right_column_short.png",
         [] {
             auto* panel = right_column();
             panel->set_stopped();
             panel->setFixedHeight(300);
             return panel;
         }},
    };
}

std::vector<Shot> quick_actions_shots() {
    // The panel has one look whatever the engine does; shown with no flag and with two.
    return {
        {"quick_actions_off.png", [] { return quick_actions(false, false, false); }},
        {"quick_actions_on.png", [] { return quick_actions(true, false, true); }},
        {"quick_actions_hover.png", [] { return quick_actions(true, false, false); },
         [](QWidget& host) {
             hover(*host.findChild<QuickActionsPanel*>()->left_click_checkbox());
         }},
    };
}

// The window's background with the panel on it.
std::unique_ptr<QFrame> host(QWidget* panel) {
    auto frame = std::make_unique<QFrame>();
    style_frame(*frame, color("bg_dark"), 0);
    auto* layout = new QVBoxLayout(frame.get());
    layout->setContentsMargins(MARGIN, MARGIN, MARGIN, MARGIN);
    layout->addWidget(panel);
    return frame;
}

bool save(QWidget& widget, const QDir& directory, const std::string& file) {
    const QString path = directory.filePath(QString::fromStdString(file));
    if (!widget.grab().save(path)) {
        std::cerr << "Cannot write " << path.toStdString() << "\n";
        return false;
    }
    std::cout << path.toStdString() << "\n";
    return true;
}

bool take(const Shot& shot, const QDir& directory) {
    std::unique_ptr<QFrame> frame = host(shot.make());
    // The natural size: adjustSize would cap it at a fraction of the screen.
    frame->resize(frame->sizeHint());
    frame->show();
    QApplication::processEvents();
    // No events after this: the event loop would clear the hover marks again.
    if (shot.after_show) shot.after_show(*frame);
    return save(*frame, directory, shot.file);
}

// The profiles drop-down with its list opened; the list is a window of its own.
bool take_open_dropdown(const QDir& directory) {
    std::unique_ptr<QFrame> frame = host(right_column({"Default", "Diablo IV", "Path of Exile"}));
    frame->resize(frame->sizeHint());
    frame->show();
    QComboBox* dropdown = frame->findChild<QComboBox*>();
    dropdown->showPopup();
    QApplication::processEvents();
    QWidget* list = dropdown->view()->window();
    return save(*list, directory, "profiles_dropdown_open.png");
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::cerr << "Usage: screenshots OUTPUT_DIR\n";
        return 2;
    }
    const QDir directory(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(directory.path())) {
        std::cerr << "Cannot create " << directory.path().toStdString() << "\n";
        return 1;
    }
    std::vector<Shot> shots = right_column_shots();
    for (Shot& shot : quick_actions_shots()) shots.push_back(std::move(shot));
    bool ok = true;
    for (const Shot& shot : shots) ok = take(shot, directory) && ok;
    ok = take_open_dropdown(directory) && ok;
    return ok ? 0 : 1;
}
