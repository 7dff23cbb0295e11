#pragma once

#include <string>

#include <QFrame>
#include <QString>

class QGridLayout;
class QLabel;

namespace dravolin::gui {

// The numbers of a section header; the defaults are the panels' headers.
struct SectionHeaderMetrics {
    int bar_width = 3;
    int bar_height = 20;
    int gap = 8;                            // between the bar and the label
    std::string size_key = "size_section";  // FONTS key of the bold label

    // The key list's smaller header: bar 3x16, gap 6, size_small.
    static SectionHeaderMetrics small();
};

// A panel's heading: a thin bar in section_bar beside a bold label in text_primary, on no
// background of its own.
class SectionHeader : public QFrame {
    Q_OBJECT

  public:
    explicit SectionHeader(const QString& text, QWidget* parent = nullptr,
                           const SectionHeaderMetrics& metrics = {});

    QFrame* bar() const { return _bar; }
    QLabel* label() const { return _label; }

  private:
    QFrame* _bar;
    QLabel* _label;
};

// The usual start of a panel: styles `panel` as a panel (bg_panel, corner_radius_medium), gives
// it a grid without margins or spacing whose column 0 takes the spare width, and puts a section
// header with `title` in row 0, on the left, spanning `columns`, with padding 15 left and right,
// 15 above and 10 below.
QGridLayout* panel_grid_with_header(QFrame& panel, const QString& title, int columns = 1);

}  // namespace dravolin::gui
