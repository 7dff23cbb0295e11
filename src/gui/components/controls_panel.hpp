#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QFrame>

class QLabel;
class QPushButton;

namespace dravolin::gui {

// The Start and Stop buttons, the status line and under it the run's figures. It does no work:
// clicks go to the session, and the window tells the panel which state to show.
class ControlsPanel : public QFrame {
    Q_OBJECT

  public:
    using Callback = std::function<void()>;

    explicit ControlsPanel(QWidget* parent = nullptr, Callback on_start = {},
                           Callback on_stop = {});

    Callback on_start;
    Callback on_stop;

    QPushButton* start_button() const { return _start_button; }
    QPushButton* stop_button() const { return _stop_button; }
    // Start, then Stop.
    std::vector<QWidget*> focus_chain() const;
    QLabel* status_label() const { return _status_label; }
    QLabel* detail_label() const { return _detail_label; }

    // "Status: {status}"; the colour changes only when one is given and not empty.
    void set_status(const std::string& status, const std::optional<std::string>& text_color = {});
    // "Running", or "Running ({note})" when a note is given.
    void set_running(const std::string& note = {});
    void set_stopped();
    // "Paused (window unfocused)", or the reason given.
    void set_paused(const std::string& reason = "window unfocused");
    // The run's figures under the status line ("14.8 presses/s · 27 presses left"); empty
    // clears them.
    void set_detail(const std::string& detail);
    std::string detail_text() const;
    void enable_buttons(bool start = true, bool stop = true);
    // The toggle hotkey's display name in the button texts ("▶ START (F6)"); none or empty
    // leaves the texts without a key ("▶ START"). There is no separate Stop hotkey: the
    // toggle key stops too.
    void set_hotkey_hint(const std::optional<std::string>& key_name);

    std::string status_text() const;
    // The colour the status line is drawn in.
    const std::string& status_color() const { return _status_color; }

  private:
    void _build_buttons(QWidget& row);
    void _build_detail();
    // The status line's colour from the theme (a COLORS key).
    void _set_status_tone(const char* tone);

    QPushButton* _start_button;
    QPushButton* _stop_button;
    QLabel* _status_label;
    QLabel* _detail_label;
    std::string _status_color;
};

}  // namespace dravolin::gui
