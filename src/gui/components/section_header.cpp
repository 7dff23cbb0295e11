/*
 * Draws the heading that panels share and prepares the grid it sits in. A caller passes its frame
 * to panel_grid_with_header, which puts the header in row 0 and returns the grid for the caller's
 * own content. The grid belongs to the panel, so the caller does not free it.
 */
#include "gui/components/section_header.hpp"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

#include "gui/support/padding.hpp"
#include "gui/theme/style_sheets.hpp"
#include "gui/theme/theme.hpp"

namespace dravolin::gui {

// The values go by position, so they must follow the order of the struct's fields.
SectionHeaderMetrics SectionHeaderMetrics::small() {
    return SectionHeaderMetrics{3, 16, 6, "size_small"};
}

SectionHeader::SectionHeader(const QString& text, QWidget* parent,
                             const SectionHeaderMetrics& metrics)
    : QFrame(parent), _bar(new QFrame(this)), _label(new QLabel(text, this)) {
    _bar->setFixedSize(metrics.bar_width, metrics.bar_height);
    style_frame(*_bar, "section_bar");
    style_label(*_label, "text_primary", theme_font(metrics.size_key, "weight_bold"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(metrics.gap);
    layout->addWidget(_bar, 0, Qt::AlignVCenter);
    layout->addWidget(_label, 0, Qt::AlignVCenter);
    layout->addStretch(1);
}

QGridLayout* panel_grid_with_header(QFrame& panel, const QString& title, int columns) {
    style_panel(panel);
    auto* grid = new QGridLayout(&panel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->setColumnStretch(0, 1);
    // With the default of one column the rest of row 0 stays free, which is where the speed panel
    // puts its fold button.
    add_padded(*grid, new SectionHeader(title, &panel), 0, 0, {15, 15, 15, 10}, Qt::AlignLeft, 1,
               columns);
    return grid;
}

}  // namespace dravolin::gui
