#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QFrame>
#include <QPointer>

#include "core/keys/listed_key.hpp"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace dravolin::gui {

// The small editor a key tag opens, under the tag: the key's interval in seconds (empty: every
// pass) and whether it is held for the whole run. Return or Set applies both, Clear takes both
// away, Escape or a click elsewhere leaves the key as it was. An interval the engine cannot
// keep is refused with its reason, and the editor stays open.
class KeyTagEditor : public QFrame {
    Q_OBJECT

  public:
    // The marks to give the key: its interval (nothing: every pass) and the held mark.
    using Apply = std::function<void(std::optional<double> interval, bool held)>;

    explicit KeyTagEditor(QWidget* parent = nullptr);

    // Shows the editor under `anchor` with the key's marks; `apply` gets the player's choice.
    void open_for(QWidget& anchor, const ListedKey& listed, Apply apply);

    QLabel* title() const { return _title; }
    QLineEdit* interval_entry() const { return _interval_entry; }
    QCheckBox* held_check() const { return _held_check; }
    QLabel* refusal_label() const { return _refusal; }
    QPushButton* clear_button() const { return _clear_button; }
    QPushButton* set_button() const { return _set_button; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void _set();
    void _finish(std::optional<double> interval, bool held);

    Apply _apply;
    QPointer<QWidget> _return_focus;
    QLabel* _title;
    QLineEdit* _interval_entry;
    QCheckBox* _held_check;
    QLabel* _refusal;
    QPushButton* _clear_button;
    QPushButton* _set_button;
};

// The seconds typed into the interval field ("20", "1.5", "1,5"; empty: nothing), or why they
// are no interval a key can have.
struct IntervalInput {
    std::optional<double> seconds;
    std::optional<std::string> refusal;
};
IntervalInput read_interval(const QString& typed);

}  // namespace dravolin::gui
