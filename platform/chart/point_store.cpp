#include "platform/chart/point_store.h"

#include <algorithm>
#include <cmath>

namespace pq {

namespace {

// Label codes: 0 no label; 1 + s the time of day at second s (0 .. 86399);
// kTextCode + i the text texts_[i].
constexpr std::uint32_t kTimeCode = 1;
constexpr std::uint32_t kTextCode = 0x80000000u;
constexpr int kSecondsPerDay = 86400;

// Stored points left in front before they are given back: at least this
// many, and at least as many as the points kept, so that compacting costs
// amortized constant time per point.
constexpr int kCompactAfter = 1 << 16;

int digit(QChar c) { return c >= u'0' && c <= u'9' ? c.unicode() - u'0' : -1; }

// The second of the day of an "hh:mm:ss" text, or -1.
int time_of_day(const QString& text) {
  if (text.size() != 8 || text[2] != u':' || text[5] != u':') return -1;
  int part[3];
  for (int i = 0; i < 3; ++i) {
    const int tens = digit(text[3 * i]);
    const int ones = digit(text[3 * i + 1]);
    if (tens < 0 || ones < 0) return -1;
    part[i] = tens * 10 + ones;
  }
  if (part[0] > 23 || part[1] > 59 || part[2] > 59) return -1;
  return part[0] * 3600 + part[1] * 60 + part[2];
}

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
  release(code);
  code = encode(label);
}

// --- values and their block summaries ----------------------------------------

void PointStore::refresh_block(std::size_t series, std::size_t block) {
  const std::vector<float>& values = values_[series];
  const std::size_t begin = block * kBlock;
  const std::size_t end = std::min(values.size(), begin + kBlock);
  if (begin >= end) return;
  float low = values[begin];
  float high = low;
  for (std::size_t i = begin + 1; i < end; ++i) {
    low = std::min(low, values[i]);
    high = std::max(high, values[i]);
  }
  lows_[series][block] = low;
  highs_[series][block] = high;
}

void PointStore::resize_stored(std::size_t stored) {
  const std::size_t old = labels_.size();
  const std::size_t blocks = (stored + kBlock - 1) / kBlock;
  for (std::size_t s = 0; s < values_.size(); ++s) {
    values_[s].resize(stored, 0.0f);
    lows_[s].resize(blocks, 0.0f);
    highs_[s].resize(blocks, 0.0f);
  }
  for (std::size_t i = stored; i < old; ++i) release(labels_[i]);
  labels_.resize(stored, 0);
  // The blocks the change reached: the one holding the old end onwards.
  const std::size_t from = std::min(old, stored) / kBlock;
  for (std::size_t s = 0; s < values_.size(); ++s)
    for (std::size_t b = from; b < blocks; ++b) refresh_block(s, b);
}

void PointStore::set_series_count(int count) {
  const std::size_t stored = labels_.size();
  const std::size_t blocks = (stored + kBlock - 1) / kBlock;
  const std::size_t wanted = static_cast<std::size_t>(std::max(count, 0));
  values_.resize(wanted, std::vector<float>(stored, 0.0f));
  lows_.resize(wanted, std::vector<float>(blocks, 0.0f));
  highs_.resize(wanted, std::vector<float>(blocks, 0.0f));
}

void PointStore::set_point_count(int count) {
  count_ = std::max(count, 0);
  resize_stored(static_cast<std::size_t>(first_) + count_);
}

void PointStore::set_value(int series, int point, float value) {
  const std::size_t i = static_cast<std::size_t>(first_ + point);
  values_[series][i] = value;
  refresh_block(series, i / kBlock);
}

void PointStore::append(const std::vector<float>& values, const QString& label) {
  const std::size_t i = labels_.size();
  const std::size_t block = i / kBlock;
  const bool new_block = i % kBlock == 0;
  for (std::size_t s = 0; s < values_.size(); ++s) {
    const float v = s < values.size() ? values[s] : 0.0f;
    values_[s].push_back(v);
    if (new_block) {
      lows_[s].push_back(v);
      highs_[s].push_back(v);
    } else {
      lows_[s][block] = std::min(lows_[s][block], v);
      highs_[s][block] = std::max(highs_[s][block], v);
    }
  }
  labels_.push_back(encode(label));
  ++count_;
}

void PointStore::drop_oldest(int count) {
  count = std::clamp(count, 0, count_);
  for (int i = 0; i < count; ++i) {
    std::uint32_t& code = labels_[first_ + i];
    release(code);
    code = 0;
  }
  first_ += count;
  count_ -= count;
  compact();
}

void PointStore::compact() {
  if (first_ < kCompactAfter || first_ < count_) return;
  // Whole blocks only, so that the summaries of the kept blocks stay right.
  const int blocks = first_ / kBlock;
  const int shift = blocks * kBlock;
  for (std::size_t s = 0; s < values_.size(); ++s) {
    values_[s].erase(values_[s].begin(), values_[s].begin() + shift);
    lows_[s].erase(lows_[s].begin(), lows_[s].begin() + blocks);
    highs_[s].erase(highs_[s].begin(), highs_[s].begin() + blocks);
  }
  labels_.erase(labels_.begin(), labels_.begin() + shift);
  first_ -= shift;
}

void PointStore::assign(std::vector<std::vector<float>> values, const QStringList& labels) {
  labels_.clear();
  texts_.clear();
  free_texts_.clear();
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
    for (std::size_t b = 0; b < blocks; ++b) refresh_block(s, b);
  }
}

// --- reading -----------------------------------------------------------------

std::pair<float, float> PointStore::min_max(int series, int first, int last) const {
  const std::vector<float>& values = values_[series];
  std::size_t i = static_cast<std::size_t>(first_ + first);
  const std::size_t end = static_cast<std::size_t>(first_ + last);
  float low = values[i];
  float high = low;
  auto take = [&](float v) {
    low = std::min(low, v);
    high = std::max(high, v);
  };
  for (; i < end && i % kBlock != 0; ++i) take(values[i]);
  for (; i + kBlock <= end; i += kBlock) {
    low = std::min(low, lows_[series][i / kBlock]);
    high = std::max(high, highs_[series][i / kBlock]);
  }
  for (; i < end; ++i) take(values[i]);
  return {low, high};
}

void PointStore::sample(int series, double lower, double upper, int columns,
                        std::vector<Sample>& out) const {
  out.clear();
  if (count_ == 0 || !(upper > lower)) return;
  columns = std::max(columns, 1);
  // The points shown: x = p + 1 within lower..upper.
  const int first = static_cast<int>(std::clamp(std::ceil(lower - 1), 0.0, double(count_)));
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
  out.reserve(2 * static_cast<std::size_t>(columns) + 2);
  exact(before, first);
  const double width = (upper - lower) / columns;
  auto column_start = [&](int c) {
    if (c >= columns) return last + 1;
    return static_cast<int>(
        std::clamp(std::ceil(lower + c * width - 1), double(first), double(last + 1)));
  };
  int begin = first;
  for (int c = 0; c < columns; ++c) {
    const int end = std::max(column_start(c + 1), begin);
    if (end - begin <= 2) {
      exact(begin, end);
    } else {
      const auto [low, high] = min_max(series, begin, end);
      const float start = value(series, begin);
      // The extreme nearer the column's first value comes first.
      const bool low_first = std::abs(start - low) <= std::abs(start - high);
      out.push_back({begin + 1.0, low_first ? low : high});
      out.push_back({double(end), low_first ? high : low});
    }
    begin = end;
  }
  exact(last + 1, after);
}

std::size_t PointStore::memory_bytes() const {
  std::size_t bytes = labels_.capacity() * sizeof(std::uint32_t);
  for (std::size_t s = 0; s < values_.size(); ++s)
    bytes += (values_[s].capacity() + lows_[s].capacity() + highs_[s].capacity()) * sizeof(float);
  bytes += texts_.capacity() * sizeof(QString) + free_texts_.capacity() * sizeof(std::uint32_t);
  for (const QString& text : texts_) bytes += static_cast<std::size_t>(text.capacity()) * 2;
  return bytes;
}

}  // namespace pq
