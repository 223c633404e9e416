// The journal window's trend: one value of a run over its whole span, its
// minimum and maximum per pixel column, joined across empty columns.
#pragma once

#include <QWidget>
#include <optional>
#include <utility>
#include <vector>

#include "journal/journal.h"

namespace pq::journal_window {

// The decimated trend of one value of a run.
class TrendView : public QWidget {
  Q_OBJECT

 public:
  explicit TrendView(QWidget* parent = nullptr);
  // Reads the bands of `value` of `run` for the view's width (no run: empty).
  void show_run(journal::Journal* journal, const std::optional<journal::RunSummary>& run,
                int value);
  const std::vector<journal::Journal::Band>& bands() const { return bands_; }
  const std::vector<std::pair<int, int>>& joins() const { return joins_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void reload();
  journal::Journal* journal_ = nullptr;
  std::optional<journal::RunSummary> run_;
  int value_ = 0;
  std::vector<journal::Journal::Band> bands_;
  std::vector<std::pair<int, int>> joins_;  // columns joined across empty ones
  float low_ = 0, high_ = 0;
};

}  // namespace pq::journal_window
