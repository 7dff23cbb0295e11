#pragma once

#include <vector>

#include <QFrame>

#include "core/engine/run_timing.hpp"

namespace dravolin::gui {

// How the delays of a pace spread: counts of draws from the engine's own humanizer over equal
// slices of [low_ms, high_ms].
struct DelayHistogram {
    std::vector<int> counts;
    double low_ms = 0.0;
    double high_ms = 0.0;
    double mean_ms = 0.0;
};

// `draws` delays of a humanizer made for `timing`, fresh from a reset, in `slices` slices.
DelayHistogram draw_delay_histogram(const RunTiming& timing, int draws, int slices);

// The distribution of delays a pace gives, as bars with the shortest, mean and longest delay
// under them, in ms. Drawn anew for every pace it is given.
class DelayChart : public QFrame {
    Q_OBJECT

  public:
    explicit DelayChart(QWidget* parent = nullptr);

    void show_timing(const RunTiming& timing);
    const DelayHistogram& histogram() const { return _histogram; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void _paint_bars(QPainter& painter, const QRect& area) const;
    void _paint_labels(QPainter& painter, const QRect& area) const;

    DelayHistogram _histogram;
};

}  // namespace dravolin::gui
