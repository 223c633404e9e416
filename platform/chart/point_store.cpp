/*
 * Holds the values of each series, a code per label and the runs of gaps in vectors indexed by
 * stored position: point p lies at first_ + p, since points that scroll out stay in front until
 * compact() removes them. Blocks of kBlock positions are summarized per series (lowest, highest,
 * whether a NaN occurs), and a change of values must refresh them, as extent(), first_missing()
 * and last_missing() rely on them to skip whole blocks. Data enters through append(), append_gap()
 * or assign(); sample() and gap_spans() then reduce a stretch of x to what the given columns can
 * show. Series and point numbers are not checked here, so they must exist.
 */
#include "platform/chart/point_store.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pq {

namespace {

// Label codes: 0 no label; 1 + s the time of day at second s (0 .. 86399);
// kTextCode + i the text texts_[i].
constexpr std::uint32_t kTimeCode = 1;
// The top bit tells texts from times, so one comparison with this constant decides whether a code
// owns a slot in texts_.
constexpr std::uint32_t kTextCode = 0x80000000u;
constexpr int kSecondsPerDay = 86400;

// A missing value is stored as NaN, which compares false with everything; tests for it must use
// std::isnan, not ==.
constexpr float kNone = std::numeric_limits<float>::quiet_NaN();
// The summary of a block without any value: low above high.
constexpr float kNoLow = std::numeric_limits<float>::infinity();
constexpr float kNoHigh = -std::numeric_limits<float>::infinity();

// Stored points left in front before they are given back: at least this
// many, and at least as many as the points kept, so that compacting costs
// amortized constant time per point.
constexpr int kCompactAfter = 1 << 16;

// Accepts the ASCII digits only. A digit of another script has to stay a text, because time_text()
// could not write it back the same.
int digit(QChar c) { return c >= u'0' && c <= u'9' ? c.unicode() - u'0' : -1; }

// The second of the day of an "hh:mm:ss" text, or -1.
int time_of_day(const QString& text) {
  // The form must match exactly, since the text itself is dropped and rebuilt from the second:
  // "9:05:00" has seven characters and is kept as a text instead.
  if (text.size() != 8 || text[2] != u':' || text[5] != u':') return -1;
  int part[3];
  for (int i = 0; i < 3; ++i) {
    const int tens = digit(text[3 * i]);
    const int ones = digit(text[3 * i + 1]);
    if (tens < 0 || ones < 0) return -1;
    part[i] = tens * 10 + ones;
  }
  if (part[0] > 23 || part[1] > 59 || part[2] > 59) return -1;
  // "01:02:03" gives 3600 + 120 + 3 = 3723, which encode() stores as 3724 because 0 means no
  // label.
  return part[0] * 3600 + part[1] * 60 + part[2];
}

// Exact inverse of time_of_day() for seconds 0 .. 86399. The text starts as eight colons, so
// positions 2 and 5 are right without being written.
QString time_text(int second) {
  const int part[3] = {second / 3600, second / 60 % 60, second % 60};
  QString text(8, u':');
  for (int i = 0; i < 3; ++i) {
    text[3 * i] = QChar(u'0' + part[i] / 10);
    text[3 * i + 1] = QChar(u'0' + part[i] % 10);
  }
  return text;
}

}  // namespace

// --- labels ------------------------------------------------------------------

std::uint32_t PointStore::encode(const QString& label) {
  // Times cost only their code, which keeps long charts with a clock label per point small. Other
  // texts take a slot in texts_, a released one first, so that a scrolling window does not let
  // texts_ grow without end.
  if (label.isEmpty()) return 0;
  const int second = time_of_day(label);
  if (second >= 0) return kTimeCode + static_cast<std::uint32_t>(second);
  std::uint32_t index;
  if (!free_texts_.empty()) {
    index = free_texts_.back();
    free_texts_.pop_back();
    texts_[index] = label;
  } else {
    index = static_cast<std::uint32_t>(texts_.size());
    texts_.push_back(label);
  }
  return kTextCode + index;
}

// Must be called once for each code that is given up. The slot is emptied but not erased, because
// other codes hold positions in texts_ and erasing would shift them. Codes for times and for no
// label own nothing.
void PointStore::release(std::uint32_t code) {
  if (code < kTextCode) return;
  const std::uint32_t index = code - kTextCode;
  texts_[index] = QString();
  free_texts_.push_back(index);
}

QString PointStore::label(int point) const {
  const std::uint32_t code = labels_[first_ + point];
  if (code == 0) return QString();
  if (code < kTextCode) return time_text(static_cast<int>(code - kTimeCode));
  return texts_[code - kTextCode];
}

void PointStore::set_label(int point, const QString& label) {
  std::uint32_t& code = labels_[first_ + point];
  // The old code goes first, so that the new text can take over the very slot just freed.
  release(code);
  code = encode(label);
}

// --- values and their block summaries ----------------------------------------

void PointStore::refresh_block(std::size_t series, std::size_t block) {
  const std::vector<float>& values = values_[series];
  const std::size_t begin = block * kBlock;
  const std::size_t end = std::min(values.size(), begin + kBlock);
  if (begin >= end) return;
  float low = kNoLow;
  float high = kNoHigh;
  bool missing = false;
  for (std::size_t i = begin; i < end; ++i) {
    const float v = values[i];
    if (std::isnan(v)) {
      missing = true;
      continue;
    }
    low = std::min(low, v);
    high = std::max(high, v);
  }
  // A block with nothing but NaN keeps low at infinity and high at minus infinity, so merging it
  // into another extent changes neither bound.
  lows_[series][block] = low;
  highs_[series][block] = high;
  missing_[series][block] = missing ? 1 : 0;
}

// Takes the stored length, scrolled-out points included, and cuts or grows at the newest end. The
// zeros put into new summaries are placeholders until the refresh at the end.
void PointStore::resize_stored(std::size_t stored) {
  const std::size_t old = labels_.size();
  const std::size_t blocks = (stored + kBlock - 1) / kBlock;
  for (std::size_t s = 0; s < values_.size(); ++s) {
    values_[s].resize(stored, 0.0f);
    lows_[s].resize(blocks, 0.0f);
    highs_[s].resize(blocks, 0.0f);
    missing_[s].resize(blocks, 0);
  }
  // Has to run before labels_ shrinks, or the codes cut off would be lost and their text slots
  // never reused.
  for (std::size_t i = stored; i < old; ++i) release(labels_[i]);
  labels_.resize(stored, 0);
  // Gaps cut off go with their points.
  const int kept = static_cast<int>(stored);
  while (!gaps_.empty() && gaps_.back().begin >= kept) gaps_.pop_back();
  // A run across the new end keeps its front part: cut to 10 stored points, the run 8 .. 12 (end
  // excluded) becomes 8 .. 10.
  if (!gaps_.empty()) gaps_.back().end = std::min(gaps_.back().end, kept);
  first_gap_ = std::min(first_gap_, gaps_.size());
  // The blocks the change reached: the one holding the old end onwards.
  const std::size_t from = std::min(old, stored) / kBlock;
  for (std::size_t s = 0; s < values_.size(); ++s)
    for (std::size_t b = from; b < blocks; ++b) refresh_block(s, b);
}

// Existing series keep their values. A new one is all 0, for which the summaries 0, 0 and nothing
// missing are already right, so no block needs a refresh.
void PointStore::set_series_count(int count) {
  const std::size_t stored = labels_.size();
  const std::size_t blocks = (stored + kBlock - 1) / kBlock;
  const std::size_t wanted = static_cast<std::size_t>(std::max(count, 0));
  values_.resize(wanted, std::vector<float>(stored, 0.0f));
  lows_.resize(wanted, std::vector<float>(blocks, 0.0f));
  highs_.resize(wanted, std::vector<float>(blocks, 0.0f));
  missing_.resize(wanted, std::vector<std::uint8_t>(blocks, 0));
}

void PointStore::set_point_count(int count) {
  count_ = std::max(count, 0);
  resize_stored(static_cast<std::size_t>(first_) + count_);
}

void PointStore::set_value(int series, int point, float value) {
  const std::size_t i = static_cast<std::size_t>(first_ + point);
  values_[series][i] = value;
  // Rereads one block per value set; filling many points is cheaper through assign(), which
  // summarizes each block once.
  refresh_block(series, i / kBlock);
}

// Adds one value at the end of a series in constant time: a new last value can only widen the
// block's bounds, so the block need not be reread.
void PointStore::take_value(std::size_t series, float value) {
  std::vector<float>& values = values_[series];
  const std::size_t block = values.size() / kBlock;
  // The last block is full, or there is none yet, so a new one starts with the empty summary. The
  // block number above was taken before the push and already names this new block.
  if (values.size() % kBlock == 0) {
    lows_[series].push_back(kNoLow);
    highs_[series].push_back(kNoHigh);
    missing_[series].push_back(0);
  }
  values.push_back(value);
  if (std::isnan(value)) {
    missing_[series][block] = 1;
    return;
  }
  lows_[series][block] = std::min(lows_[series][block], value);
  highs_[series][block] = std::max(highs_[series][block], value);
}

void PointStore::append(const std::vector<float>& values, const QString& label) {
  // Every series grows by one, even those without a value given, because all series and labels_
  // must stay equally long.
  for (std::size_t s = 0; s < values_.size(); ++s)
    take_value(s, s < values.size() ? values[s] : 0.0f);
  labels_.push_back(encode(label));
  ++count_;
}

void PointStore::append_gap(const QString& label) {
  // Read before the label is pushed, so it is the position the new gap will have. A gap right
  // behind the last run extends it; runs thus stay sorted, apart from each other and half-open, as
  // the binary searches need.
  const int i = static_cast<int>(labels_.size());
  for (std::size_t s = 0; s < values_.size(); ++s) take_value(s, kNone);
  if (has_gaps() && gaps_.back().end == i)
    ++gaps_.back().end;
  else
    gaps_.push_back({i, i + 1});
  labels_.push_back(encode(label));
  ++count_;
}

// Finds the run holding a stored position or else the next one after it. Runs before first_gap_
// have scrolled out entirely and are left out of the search.
std::vector<PointStore::Run>::const_iterator PointStore::run_ending_after(int stored) const {
  return std::partition_point(gaps_.begin() + static_cast<std::ptrdiff_t>(first_gap_), gaps_.end(),
                              [stored](const Run& run) { return run.end <= stored; });
}

bool PointStore::is_gap(int point) const {
  const int stored = first_ + point;
  const auto run = run_ending_after(stored);
  return run != gaps_.end() && run->begin <= stored;
}

int PointStore::gap_count() const {
  int count = 0;
  // The first run may have scrolled out in part, so it counts from first_ on: with first_ at 10,
  // the run 8 .. 12 counts 2.
  for (std::size_t r = first_gap_; r < gaps_.size(); ++r)
    count += gaps_[r].end - std::max(gaps_[r].begin, first_);
  return count;
}

// Scrolls points out by moving first_; their values stay stored until compact(). Asking for more
// points than there are drops them all.
void PointStore::drop_oldest(int count) {
  count = std::clamp(count, 0, count_);
  for (int i = 0; i < count; ++i) {
    std::uint32_t& code = labels_[first_ + i];
    release(code);
    // The freed slot may soon hold another label's text, so no code pointing to it may stay
    // behind.
    code = 0;
  }
  first_ += count;
  count_ -= count;
  while (first_gap_ < gaps_.size() && gaps_[first_gap_].end <= first_) ++first_gap_;
  compact();
}

void PointStore::compact() {
  // Runs only when the dead front is at least as long as the kept part, so an erase moves no more
  // points than have scrolled out since the last one.
  if (first_ < kCompactAfter || first_ < count_) return;
  // Whole blocks only, so that the summaries of the kept blocks stay right.
  const int blocks = first_ / kBlock;
  // Rounding down to whole blocks leaves first_ below kBlock but not always at 0.
  const int shift = blocks * kBlock;
  for (std::size_t s = 0; s < values_.size(); ++s) {
    values_[s].erase(values_[s].begin(), values_[s].begin() + shift);
    lows_[s].erase(lows_[s].begin(), lows_[s].begin() + blocks);
    highs_[s].erase(highs_[s].begin(), highs_[s].begin() + blocks);
    missing_[s].erase(missing_[s].begin(), missing_[s].begin() + blocks);
  }
  labels_.erase(labels_.begin(), labels_.begin() + shift);
  first_ -= shift;
  gaps_.erase(gaps_.begin(), gaps_.begin() + static_cast<std::ptrdiff_t>(first_gap_));
  first_gap_ = 0;
  for (Run& run : gaps_) {
    // A run that began in the erased part now starts at 0. Its end stays above 0, because the runs
    // kept here end after first_, which is not less than shift.
    run.begin = std::max(run.begin - shift, 0);
    run.end -= shift;
  }
}

// Replaces all points but keeps the number of series, which is that of values_. A NaN among the
// values counts as missing in sample(), yet makes no run in gaps_, so is_gap() does not report it.
void PointStore::assign(std::vector<std::vector<float>> values, const QStringList& labels) {
  labels_.clear();
  texts_.clear();
  free_texts_.clear();
  gaps_.clear();
  first_gap_ = 0;
  first_ = 0;
  count_ = static_cast<int>(labels.size());
  labels_.reserve(count_);
  for (const QString& label : labels) labels_.push_back(encode(label));
  values.resize(values_.size());
  for (auto& series : values) series.resize(count_, 0.0f);
  values_ = std::move(values);
  const std::size_t blocks = (static_cast<std::size_t>(count_) + kBlock - 1) / kBlock;
  for (std::size_t s = 0; s < values_.size(); ++s) {
    lows_[s].assign(blocks, 0.0f);
    highs_[s].assign(blocks, 0.0f);
    missing_[s].assign(blocks, 0);
    for (std::size_t b = 0; b < blocks; ++b) refresh_block(s, b);
  }
}

// --- reading -----------------------------------------------------------------

PointStore::Extent PointStore::extent(int series, int first, int last) const {
  const std::vector<float>& values = values_[series];
  std::size_t i = static_cast<std::size_t>(first_ + first);
  const std::size_t end = static_cast<std::size_t>(first_ + last);
  Extent e{kNoLow, kNoHigh, false};
  auto take = [&](float v) {
    if (std::isnan(v)) {
      e.missing = true;
      return;
    }
    e.low = std::min(e.low, v);
    e.high = std::max(e.high, v);
  };
  for (; i < end && i % kBlock != 0; ++i) take(values[i]);
  for (; i + kBlock <= end; i += kBlock) {
    const std::size_t block = i / kBlock;
    e.low = std::min(e.low, lows_[series][block]);
    e.high = std::max(e.high, highs_[series][block]);
    e.missing = e.missing || missing_[series][block] != 0;
  }
  for (; i < end; ++i) take(values[i]);
  return e;
}

// Returns the first point without a value in first .. last - 1, or last if there is none.
int PointStore::first_missing(int series, int first, int last) const {
  const std::vector<float>& values = values_[series];
  std::size_t i = static_cast<std::size_t>(first_ + first);
  const std::size_t end = static_cast<std::size_t>(first_ + last);
  for (; i < end && i % kBlock != 0; ++i)
    if (std::isnan(values[i])) return static_cast<int>(i) - first_;
  // Stops at the first whole block that misses a value, so the loop after it looks through one
  // block at most.
  for (; i + kBlock <= end && !missing_[series][i / kBlock]; i += kBlock) {
  }
  for (; i < end; ++i)
    if (std::isnan(values[i])) return static_cast<int>(i) - first_;
  return last;
}

// Mirror of first_missing(), walking back from the end; gives first - 1 if no value is missing.
// Here i is one past the position looked at, hence the i - 1 throughout.
int PointStore::last_missing(int series, int first, int last) const {
  const std::vector<float>& values = values_[series];
  std::size_t i = static_cast<std::size_t>(first_ + last);  // one past
  const std::size_t begin = static_cast<std::size_t>(first_ + first);
  for (; i > begin && i % kBlock != 0; --i)
    if (std::isnan(values[i - 1])) return static_cast<int>(i - 1) - first_;
  for (; i >= begin + kBlock && !missing_[series][(i - 1) / kBlock]; i -= kBlock) {
  }
  for (; i > begin; --i)
    if (std::isnan(values[i - 1])) return static_cast<int>(i - 1) - first_;
  return first - 1;
}

void PointStore::sample(int series, double lower, double upper, int columns,
                        std::vector<Sample>& out) const {
  // The samples come out in order of x, with a NaN value wherever the line must break. An empty or
  // reversed range, or one with a NaN bound, leaves out empty.
  out.clear();
  if (count_ == 0 || !(upper > lower)) return;
  columns = std::max(columns, 1);
  // The points shown: x = p + 1 within lower..upper.
  const int first = static_cast<int>(std::clamp(std::ceil(lower - 1), 0.0, double(count_)));
  // For x from 3.2 to 3.8 this gives first 3 and last 2, so no point is shown; the neighbours
  // added below, at x = 3 and 4, still let the line cross the view. Clamping comes before the cast
  // because a huge range would not fit an int.
  const int last = static_cast<int>(std::clamp(std::floor(upper - 1), -1.0, count_ - 1.0));
  auto exact = [&](int begin, int end) {
    for (int p = begin; p < end; ++p) out.push_back({p + 1.0, value(series, p)});
  };
  // One more point on either side, so that the line runs on to the edge.
  const int before = std::max(first - 1, 0);
  const int after = std::min(last + 2, count_);
  if (last < first || last - first + 1 <= 2 * columns) {
    exact(before, after);
    return;
  }
  out.reserve(3 * static_cast<std::size_t>(columns) + 2);
  exact(before, first);
  const double width = (upper - lower) / columns;
  auto column_start = [&](int c) {
    // The last column ends at last + 1 by rule, so that neither rounding nor a point exactly on
    // the upper edge loses a point.
    if (c >= columns) return last + 1;
    return static_cast<int>(
        std::clamp(std::ceil(lower + c * width - 1), double(first), double(last + 1)));
  };
  auto line_break = [&](double x) {
    // One NaN is enough to break the line, so none is added after another, whether it came from
    // here or from exact().
    if (out.empty() || !std::isnan(out.back().value)) out.push_back({x, double(kNone)});
  };
  // Points begin..end-1, all with values, as one stroke joined on both sides.
  auto stroke = [&](int begin, int end, const Extent& e) {
    if (end - begin <= 2) {
      exact(begin, end);
      return;
    }
    const float start = value(series, begin);
    // The extreme nearer the column's first value comes first.
    const bool low_first = std::abs(start - e.low) <= std::abs(start - e.high);
    // The two extremes are put at the x of the column's first and last point, not where they
    // occurred. Values 3, 1, 9, 8 start nearer to 1, so they give 1 and then 9, which keeps the
    // join with the column before short.
    out.push_back({begin + 1.0, low_first ? e.low : e.high});
    out.push_back({double(end), low_first ? e.high : e.low});
  };
  int begin = first;
  for (int c = 0; c < columns; ++c) {
    const int end = std::max(column_start(c + 1), begin);
    const Extent e = end - begin > 2 ? extent(series, begin, end) : Extent{0, 0, false};
    // Up to two points are copied as they are; a NaN among them breaks the line by itself, so the
    // dummy extent is never used.
    if (end - begin <= 2 || !e.missing) {
      stroke(begin, end, e);
      begin = end;
      continue;
    }
    // The column misses values from `gap` to `last_gap`: its values before
    // join the line on the left, those after the line on the right, those
    // in between (between gaps) stand alone as their lowest and highest.
    const int gap = first_missing(series, begin, end);
    const int last_gap = last_missing(series, gap, end);
    if (gap > begin) stroke(begin, gap, extent(series, begin, gap));
    line_break(gap + 1.0);
    // Take points 10 .. 19 with gaps at 12, 15 and 17: 10 and 11 are copied, the line breaks at x
    // = 13, the lowest of 13 .. 16 stands at x = 14 and the highest at x = 17 with a break
    // between, then a break at 18, and 18 and 19 are copied.
    if (last_gap - gap > 1) {
      const Extent inner = extent(series, gap + 1, last_gap);
      if (last_gap - gap - 1 <= 2 || !inner.missing) {
        // Reached when the values between the two gaps are unbroken, or so few that copying them
        // keeps any NaN in place. In the other case low above high means there is no value at all,
        // and equal bounds give a single sample.
        stroke(gap + 1, last_gap, inner);
      } else if (inner.low <= inner.high) {
        out.push_back({gap + 2.0, inner.low});
        if (inner.high > inner.low) {
          line_break(gap + 2.0);
          out.push_back({double(last_gap), inner.high});
        }
      }
      line_break(last_gap + 1.0);
    }
    if (end > last_gap + 1) stroke(last_gap + 1, end, extent(series, last_gap + 1, end));
    begin = end;
  }
  exact(last + 1, after);
}

// Turns the runs into bands in x for the range shown, merging those too close to tell apart, so
// the number of bands depends on the columns rather than on the gaps.
void PointStore::gap_spans(double lower, double upper, int columns, std::vector<Span>& out) const {
  out.clear();
  if (!has_gaps() || count_ == 0 || !(upper > lower)) return;
  const double width = (upper - lower) / std::max(columns, 1);
  // Point p covers p + 0.5 .. p + 1.5, so with first_ at 0 the run 3 .. 5 (points 3 and 4) spans
  // 3.5 .. 5.5. A run partly scrolled out begins at the first kept point.
  auto from_x = [&](const Run& run) { return std::max(run.begin, first_) - first_ + 0.5; };
  auto to_x = [&](const Run& run) { return run.end - first_ + 0.5; };
  // The first kept run reaching beyond x.
  auto reaching_beyond = [&](double x) {
    return std::partition_point(gaps_.begin() + static_cast<std::ptrdiff_t>(first_gap_),
                                gaps_.end(), [&](const Run& run) { return to_x(run) <= x; });
  };
  auto run = reaching_beyond(lower);
  while (run != gaps_.end() && from_x(*run) < upper) {
    Span span{from_x(*run), to_x(*run)};
    // Runs starting less than a column after the span join it. Each turn
    // either ends the span or moves its end on by more than a column.
    for (;;) {
      // With a width of 10 and runs at 3.5 .. 5.5, 8.5 .. 9.5 and 14.5 .. 30.5, the search for
      // 15.5 finds the third run. The second becomes the span's end at 9.5, and the third starts
      // before 19.5, so it joins too: one band, 3.5 .. 30.5.
      const auto next = reaching_beyond(span.to + width);
      if (next - 1 != run) {
        run = next - 1;  // ends within a column of the span: the furthest such
        span.to = to_x(*run);
      }
      if (next == gaps_.end() || from_x(*next) > span.to + width) break;
      run = next;
      span.to = to_x(*run);
    }
    out.push_back(span);
    ++run;
  }
}

std::size_t PointStore::memory_bytes() const {
  // Counts capacities rather than sizes, so room that is reserved but unused is included, as are
  // scrolled-out points not yet compacted.
  std::size_t bytes = labels_.capacity() * sizeof(std::uint32_t);
  for (std::size_t s = 0; s < values_.size(); ++s)
    bytes += (values_[s].capacity() + lows_[s].capacity() + highs_[s].capacity()) * sizeof(float) +
             missing_[s].capacity();
  bytes += gaps_.capacity() * sizeof(Run);
  bytes += texts_.capacity() * sizeof(QString) + free_texts_.capacity() * sizeof(std::uint32_t);
  // A QString stores UTF-16, two bytes per unit.
  for (const QString& text : texts_) bytes += static_cast<std::size_t>(text.capacity()) * 2;
  return bytes;
}

}  // namespace pq
