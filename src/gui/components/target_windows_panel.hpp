#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <QFrame>
#include <QString>

class QCheckBox;
class QLineEdit;

namespace dravolin::gui {

// The foreground-window gate's two settings: the target-windows text (comma-separated title
// fragments, not parsed here) and the pause-on-unfocus flag.
class TargetWindowsPanel : public QFrame {
    Q_OBJECT

  public:
    // (target-windows text as typed, pause flag)
    using ChangeCallback = std::function<void(const std::string&, bool)>;

    explicit TargetWindowsPanel(QWidget* parent = nullptr, const std::string& target_windows = {},
                                bool pause_on_unfocus = true, ChangeCallback on_change = {});
    ~TargetWindowsPanel() override;

    ChangeCallback on_change;

    QLineEdit* target_entry() const { return _target_entry; }
    // Its label says what it does with the targets given, or that without one only this
    // program's own window pauses spamming.
    QCheckBox* pause_checkbox() const { return _pause_checkbox; }
    // The entry, then the check box.
    std::vector<QWidget*> focus_chain() const;

    void set_target_windows(const std::string& windows);
    void set_pause_on_unfocus(bool enabled);
    std::string get_target_windows() const;
    bool get_pause_on_unfocus() const;
    std::pair<std::string, bool> get_settings() const;

  protected:
    // Focus changes of the entry: report on leaving it, show the placeholder only unfocused.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void _notify_change();
    void _show_what_empty_means();

    QLineEdit* _target_entry;
    QCheckBox* _pause_checkbox;
    QString _placeholder;
};

}  // namespace dravolin::gui
