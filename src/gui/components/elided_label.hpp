#pragma once

#include <QLabel>
#include <QString>

class QResizeEvent;

namespace dravolin::gui {

// One line of text that never widens its column: cut with "…" to the width it is given, the
// whole text in its tool tip.
class ElidedLabel : public QLabel {
    Q_OBJECT

  public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    void set_full_text(const QString& text);
    const QString& full_text() const { return _full_text; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void _elide();

    QString _full_text;
};

}  // namespace dravolin::gui
