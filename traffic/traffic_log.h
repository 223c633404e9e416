// The traffic window's table: a ring of the last frames on the line (100 000
// by default; older ones drop and are counted), the rows that pass the
// verdict filter and the hex search, and the link counters. Frames come in
// one at a time from the session and are taken into the table in batches,
// so that a busy line costs the GUI thread one model update per batch.
#pragma once

#include <QAbstractTableModel>
#include <QByteArray>
#include <QTimer>
#include <deque>
#include <optional>
#include <vector>

#include "link/link_counters.h"
#include "link/traffic_decode.h"

namespace pq {
class Workbook;
}

namespace pq::traffic {

enum class VerdictFilter {
  All,      // every frame
  Good,     // replies: the answer
  Refused,  // replies that were not the answer (CRC, address, function, count, echo ...)
  TimeOut,
  Exception,
};

// "正常", "超时", "CRC错误", "地址不符", "异常码4（从站设备故障）" ...
QString verdict_caption(const AttemptRecord& verdict);
// "发送", "接收", "丢弃".
QString direction_caption(TrafficDirection direction);
// "01 03 0a" or "0103 0A": the bytes, or nothing when it is not hex.
std::optional<QByteArray> parse_hex_pattern(const QString& text);

class TrafficLog : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Column {
    ColTime,
    ColDirection,
    ColAttempt,
    ColAddress,
    ColFunction,
    ColRegisters,  // request: first register / count; a write's echo too
    ColByteCount,  // a read reply's byte count
    ColValues,
    ColHex,
    ColVerdict,
    ColRoundTrip,
    ColumnCount
  };
  static constexpr int kDefaultCapacity = 100000;
  // Five table updates a second: enough to watch, little for the GUI thread.
  static constexpr int kBatchMs = 200;
  // A cell shows at most this many characters (the column shows fewer);
  // its tooltip and the export have the whole text.
  static constexpr int kShownChars = 60;

  explicit TrafficLog(int capacity = kDefaultCapacity, QObject* parent = nullptr);

  // A frame from the link; taken into the table at the next batch.
  void add(const TrafficEvent& event);
  // Takes the frames waiting into the table now.
  void flush();

  // While paused the table takes no frames (they are counted as passed by);
  // the counters go on counting.
  void set_paused(bool paused);
  bool paused() const { return paused_; }
  quint64 passed_while_paused() const { return passed_while_paused_; }
  // Empties the table (the counters stay).
  void clear();
  void set_filter(VerdictFilter filter);
  VerdictFilter filter() const { return filter_; }
  // Rows whose bytes hold `pattern`; empty: every row.
  void set_search(const QByteArray& pattern);
  // Only the frames of requests to this device address (0: every address).
  void set_address(int address);
  int address() const { return address_; }

  int capacity() const { return capacity_; }
  int frames() const { return static_cast<int>(ring_.size()); }  // in the ring
  quint64 dropped() const { return dropped_; }                   // older frames that left the ring
  const LinkCounters& counters() const { return counters_; }
  void reset_counters();

  const TrafficEvent& event_at(int row) const;
  const TrafficRow& row_at(int row) const;
  bool refused_at(int row) const;
  // The rows shown, as a sheet: a header row, then one row per frame.
  Workbook shown_rows() const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 signals:
  // After a batch, a clear or a counter reset.
  void changed();

 private:
  bool passes(const TrafficEvent& event) const;
  void rebuild_shown();
  QString cell_text(const TrafficEvent& event, const TrafficRow& row, int column) const;

  int capacity_;
  std::deque<TrafficEvent> ring_;
  quint64 first_seq_ = 0;      // sequence number of ring_.front()
  std::deque<quint64> shown_;  // sequence numbers of the rows that pass
  std::vector<TrafficEvent> pending_;
  QTimer batch_;
  LinkCounters counters_;
  quint64 dropped_ = 0;
  quint64 passed_while_paused_ = 0;
  bool paused_ = false;
  VerdictFilter filter_ = VerdictFilter::All;
  QByteArray search_;
  int address_ = 0;
  static constexpr quint64 kNoRow = ~quint64(0);
  mutable quint64 cached_seq_ = kNoRow;
  mutable TrafficRow cached_row_;
};

}  // namespace pq::traffic
