#pragma once

#include <optional>
#include <string>

#include <QFrame>

#include "core/keys/listed_key.hpp"

class QLabel;
class QPushButton;

namespace dravolin::gui {

// One listed key's tag: its name with its marks ("F1 · every 20 s", "W · held") and the "×"
// that removes it. The tag takes the keyboard focus with Tab; a click on it, Return, Space or
// the context-menu key asks for its editor.
class KeyTag : public QFrame {
    Q_OBJECT

  public:
    KeyTag(const ListedKey& listed, bool pressable, QWidget* parent = nullptr);

    // The name and marks shown, after an edit of the marks.
    void show_marks(const ListedKey& listed);
    QLabel* label() const { return _label; }
    QPushButton* remove_button() const { return _remove; }

  signals:
    void edit_requested();
    void remove_requested();

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    bool _pressable;
    QLabel* _label;
    QPushButton* _remove;
};

// The tag's text: the name upper-cased, then its interval and held mark.
QString tag_text(const ListedKey& listed);
// An interval as the tag says it: "20 s", "1.5 s", "2 min", "1 h".
QString interval_text(double seconds);

}  // namespace dravolin::gui
