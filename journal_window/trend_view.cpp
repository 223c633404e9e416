#include "journal_window/trend_view.h"

#include <QPainter>
#include <cmath>
#include <limits>

namespace pq::journal_window {

using namespace pq::journal;

TrendView::TrendView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("picTrend"));
  setAccessibleName(QStringLiteral("趋势"));
  setMinimumSize(320, 200);
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::white);
  setPalette(p);
}

void TrendView::show_run(Journal* journal, const std::optional<RunSummary>& run, int value) {
  journal_ = journal;
  run_ = run;
  value_ = value;
  reload();
}

void TrendView::reload() {
  bands_.clear();
  if (journal_ && run_ && run_->polls > 0 && width() > 0) {
    // The whole span, the last poll included (one at the end of time too).
    const qint64 to = std::min(run_->last_ms, std::numeric_limits<qint64>::max() - 1) + 1;
    bands_ = journal_->decimate(run_->id, value_, run_->first_ms, to, width());
  }
  joins_ = joins_across_empty_columns(bands_);
  low_ = INFINITY;
  high_ = -INFINITY;
  for (const Journal::Band& b : bands_) {
    if (b.min > b.max) continue;
    low_ = std::min(low_, b.min);
    high_ = std::max(high_, b.max);
  }
  update();
}

void TrendView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (run_) reload();
}

void TrendView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (bands_.empty() || low_ > high_) {
    painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("无数据"));
    return;
  }
  const double span = high_ > low_ ? high_ - low_ : 1.0;
  const int h = height() - 20;
  auto y = [&](float v) { return 10 + static_cast<int>((high_ - v) / span * h); };
  painter.setPen(QColor(255, 0, 0));
  for (std::size_t x = 0; x < bands_.size(); ++x) {
    const Journal::Band& b = bands_[x];
    if (b.min > b.max) continue;
    painter.drawLine(static_cast<int>(x), y(b.max), static_cast<int>(x), y(b.min));
  }
  // Polls sparser than the columns: the curve runs on across the empty
  // columns between them, from the middle of one column's values to the
  // next (a column of one poll: its value), unless it breaks there.
  auto middle = [&](int x) {
    const Journal::Band& b = bands_[static_cast<std::size_t>(x)];
    return y(b.min / 2 + b.max / 2);
  };
  for (const auto& [from, to] : joins_) painter.drawLine(from, middle(from), to, middle(to));
  painter.setPen(Qt::black);
  painter.drawText(4, 14, QString::number(high_, 'g', 6));
  painter.drawText(4, height() - 4, QString::number(low_, 'g', 6));
}

}  // namespace pq::journal_window
