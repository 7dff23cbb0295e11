#pragma once

#include <functional>
#include <optional>
#include <tuple>
#include <vector>

#include <QFrame>

class QCheckBox;

namespace dravolin::gui {

// Three check boxes that add the space bar, a left click and a right click to the spam cycle.
class QuickActionsPanel : public QFrame {
    Q_OBJECT

  public:
    // (space bar, left click, right click)
    using ChangeCallback = std::function<void(bool, bool, bool)>;
    using States = std::tuple<bool, bool, bool>;

    explicit QuickActionsPanel(QWidget* parent = nullptr, bool spacebar_enabled = false,
                               bool left_click_enabled = false, bool right_click_enabled = false,
                               ChangeCallback on_change = {});

    ChangeCallback on_change;

    QCheckBox* spacebar_checkbox() const { return _spacebar_checkbox; }
    QCheckBox* left_click_checkbox() const { return _left_click_checkbox; }
    QCheckBox* right_click_checkbox() const { return _right_click_checkbox; }

    // Each flag given is set; an absent one leaves its check box as it is.
    void set_states(std::optional<bool> spacebar = std::nullopt,
                    std::optional<bool> left_click = std::nullopt,
                    std::optional<bool> right_click = std::nullopt);
    States get_states() const;
    bool is_spacebar_enabled() const;
    bool is_left_click_enabled() const;
    bool is_right_click_enabled() const;
    // The check boxes in reading order.
    std::vector<QWidget*> focus_chain() const;

  private:
    QCheckBox* _add_check_box(const QString& text, const QString& tip, bool checked);

    QCheckBox* _spacebar_checkbox;
    QCheckBox* _left_click_checkbox;
    QCheckBox* _right_click_checkbox;
};

}  // namespace dravolin::gui
