/*
 * Turns a stream of link frames into a filtered table. add() only queues a frame; flush(), run by
 * a timer or by a method that needs the current state, counts the queue and moves it into a
 * bounded ring. Each frame taken in gets a running sequence number, and shown_ holds the numbers
 * of the frames that pass the filters, in rising order, so a row finds its frame by subtracting
 * first_seq_. The three must stay in step, or rows would point at the wrong frames. Frames are
 * decoded only when a cell or an export asks for them.
 */
#include "traffic/traffic_log.h"

#include <QBrush>
#include <QColor>
#include <QCoreApplication>
#include <QRegularExpression>

#include "platform/workbook.h"

namespace pq::traffic {

namespace {

// Captions for Modbus exception codes. A code with no case here, such as 7 or 9, gets the caption
// for an unknown exception.
QString exception_caption(int code) {
  switch (code) {
    case 1:
      return QCoreApplication::translate("pq::traffic", "非法功能");
    case 2:
      return QCoreApplication::translate("pq::traffic", "非法数据地址");
    case 3:
      return QCoreApplication::translate("pq::traffic", "非法数据值");
    case 4:
      return QCoreApplication::translate("pq::traffic", "从站设备故障");
    case 5:
      return QCoreApplication::translate("pq::traffic", "确认");
    case 6:
      return QCoreApplication::translate("pq::traffic", "从站设备忙");
    case 8:
      return QCoreApplication::translate("pq::traffic", "存储奇偶性差错");
    case 10:
      return QCoreApplication::translate("pq::traffic", "网关路径不可用");
    case 11:
      return QCoreApplication::translate("pq::traffic", "网关目标设备无响应");
  }
  return QCoreApplication::translate("pq::traffic", "未知异常");
}

// Translated where they are shown and exported (nothing reads the export back).
const char* const kHeaders[] = {QT_TRANSLATE_NOOP("pq::traffic::TrafficLog", "时间"),
                                QT_TRANSLATE_NOOP("pq::traffic::TrafficLog", "方向"),
                                QT_TRANSLATE_NOOP("pq::traffic::TrafficLog", "尝试"),
                                QT_TRANSLATE_NOOP("pq::traffic::TrafficLog", "地址"),
                                QT_TRANSLATE_NOOP("pq::traffic::TrafficLog", "功能码"),
                                QT_TRANSLATE_NOOP("pq::traffic::TrafficLog", "寄存器/数量"),
                                QT_TRANSLATE_NOOP("pq::traffic::TrafficLog", "字节数"),
                                QT_TRANSLATE_NOOP("pq::traffic::TrafficLog", "数值"),
                                QT_TRANSLATE_NOOP("pq::traffic::TrafficLog", "原始数据"),
                                QT_TRANSLATE_NOOP("pq::traffic::TrafficLog", "判定"),
                                QT_TRANSLATE_NOOP("pq::traffic::TrafficLog", "往返(ms)")};

// Decides the red marking. Exception replies count as refused here, while VerdictFilter::Refused
// leaves them to a filter of their own.
bool is_refused(const TrafficEvent& e) {
  if (e.direction != TrafficDirection::Received) return false;
  const AttemptVerdict v = e.verdict.verdict;
  return v != AttemptVerdict::Good && v != AttemptVerdict::TimeOut &&
         v != AttemptVerdict::Stopped && v != AttemptVerdict::NotSent;
}

}  // namespace

// The switch has no default, so a compiler that checks enum switches can point out a verdict
// without a caption. A value outside the enum gives an empty text.
QString verdict_caption(const AttemptRecord& verdict) {
  switch (verdict.verdict) {
    case AttemptVerdict::Good:
      return QCoreApplication::translate("pq::traffic", "正常");
    case AttemptVerdict::TimeOut:
      return QCoreApplication::translate("pq::traffic", "超时");
    case AttemptVerdict::ShortReply:
      return QCoreApplication::translate("pq::traffic", "应答不全");
    case AttemptVerdict::CrcError:
      return QCoreApplication::translate("pq::traffic", "CRC错误");
    case AttemptVerdict::ParityError:
      return QCoreApplication::translate("pq::traffic", "奇偶校验错");
    case AttemptVerdict::WrongAddress:
      return QCoreApplication::translate("pq::traffic", "地址不符");
    case AttemptVerdict::WrongFunction:
      return QCoreApplication::translate("pq::traffic", "功能码不符");
    case AttemptVerdict::WrongCount:
      return QCoreApplication::translate("pq::traffic", "字节数不符");
    case AttemptVerdict::WrongEcho:
      return QCoreApplication::translate("pq::traffic", "回显不符");
    case AttemptVerdict::Exception:
      return QCoreApplication::translate("pq::traffic", "异常码%1（%2）")
          .arg(verdict.exception_code)
          .arg(exception_caption(verdict.exception_code));
    case AttemptVerdict::Stopped:
      return QCoreApplication::translate("pq::traffic", "已停止");
    case AttemptVerdict::WrongTransaction:
      return QCoreApplication::translate("pq::traffic", "事务号不符");
    case AttemptVerdict::WrongProtocol:
      return QCoreApplication::translate("pq::traffic", "协议号不符");
    case AttemptVerdict::WrongLength:
      return QCoreApplication::translate("pq::traffic", "长度不符");
    case AttemptVerdict::MbapFrame:
      return QCoreApplication::translate("pq::traffic",
                                         "Modbus TCP帧（网关可能工作在Modbus TCP模式）");
    case AttemptVerdict::RtuFrame:
      return QCoreApplication::translate("pq::traffic", "RTU帧（转换器可能工作在透传模式）");
    case AttemptVerdict::NotSent:
      return QCoreApplication::translate("pq::traffic", "未发出");
  }
  return {};
}

QString direction_caption(TrafficDirection direction) {
  switch (direction) {
    case TrafficDirection::Sent:
      return QCoreApplication::translate("pq::traffic", "发送");
    case TrafficDirection::Received:
      return QCoreApplication::translate("pq::traffic", "接收");
    case TrafficDirection::Discarded:
      return QCoreApplication::translate("pq::traffic", "丢弃");
  }
  return {};
}

std::optional<QByteArray> parse_hex_pattern(const QString& text) {
  QString digits = text;
  // Spaces go first, so they play no part in pairing the digits: "0 10 3" reads as 01 03, and "1
  // 3" as the single byte 13. "01 3" leaves three digits and is rejected. Text of spaces alone
  // gives an empty pattern, not a failure.
  digits.remove(QRegularExpression(QStringLiteral("\\s")));
  static const QRegularExpression hex(QStringLiteral("^([0-9A-Fa-f]{2})*$"));
  if (!hex.match(digits).hasMatch()) return std::nullopt;
  return QByteArray::fromHex(digits.toLatin1());
}

// The ring needs room for at least one frame, so a capacity of zero or less becomes 1.
TrafficLog::TrafficLog(int capacity, QObject* parent)
    : QAbstractTableModel(parent), capacity_(capacity > 0 ? capacity : 1) {
  batch_.setSingleShot(true);
  batch_.setInterval(kBatchMs);
  connect(&batch_, &QTimer::timeout, this, &TrafficLog::flush);
}

void TrafficLog::add(const TrafficEvent& event) {
  pending_.push_back(event);
  // A running timer is left alone: the first waiting frame sets the time of the batch, and a
  // steady stream cannot put it off.
  if (!batch_.isActive()) batch_.start();
}

void TrafficLog::flush() {
  batch_.stop();
  if (pending_.empty()) return;
  std::vector<TrafficEvent> batch;
  // The queue is emptied before any signal goes out, so a frame added from a slot waits for the
  // next batch.
  batch.swap(pending_);
  // Has to come before the pause check returns and before the loop below moves frames out of the
  // batch.
  for (const TrafficEvent& e : batch) counters_.add(e);
  if (paused_) {
    passed_while_paused_ += batch.size();
    emit changed();
    return;
  }
  // What the batch pushes out of the ring, and which of those rows are shown.
  const std::size_t total = ring_.size() + batch.size();
  // Example: capacity 5, four frames in the ring numbered 10 to 13, a batch of 3. The total is 7,
  // so drop is 2: frames 10 and 11 leave and the batch gets 14 to 16.
  const std::size_t drop = total > std::size_t(capacity_) ? total - std::size_t(capacity_) : 0;
  // A batch larger than the ring keeps only its newest frames.
  const std::size_t skip = drop > ring_.size() ? drop - ring_.size() : 0;
  // In the example this is 12. With a batch of 12 instead, drop is 11 and skip is 7: the whole
  // ring goes, 14 to 20 never enter it, and 21 to 25 remain, so new_first is 21.
  const quint64 new_first = first_seq_ + drop;
  // shown_ is in rising order, so the rows that leave are a run at its start.
  int leaving = 0;
  while (leaving < int(shown_.size()) && shown_[std::size_t(leaving)] < new_first) ++leaving;
  if (leaving > 0) {
    // Views hear of the removal while ring_ and first_seq_ are still the old ones, so event_at()
    // finds the right frames if they ask during these calls.
    beginRemoveRows({}, 0, leaving - 1);
    shown_.erase(shown_.begin(), shown_.begin() + leaving);
    endRemoveRows();
  }
  const std::size_t from_ring = std::min(drop, ring_.size());
  ring_.erase(ring_.begin(), ring_.begin() + std::ptrdiff_t(from_ring));
  dropped_ += drop;
  // first_seq_ is still the old value and the ring has already lost from_ring frames; adding them
  // back gives the number after the old last one, 10 + 2 + 2 = 14 in the example.
  quint64 seq = first_seq_ + ring_.size() + from_ring;  // the batch's first number
  first_seq_ = new_first;
  std::vector<quint64> arriving;
  for (std::size_t i = 0; i < batch.size(); ++i, ++seq) {
    // A skipped frame still uses up its number, which keeps the numbers in step with new_first.
    if (i < skip) continue;
    ring_.push_back(std::move(batch[i]));
    if (passes(ring_.back())) arriving.push_back(seq);
  }
  // beginInsertRows() needs the final row range in advance, so the passing numbers are collected
  // first. With none there is no valid range to announce.
  if (!arriving.empty()) {
    const int first = int(shown_.size());
    beginInsertRows({}, first, first + int(arriving.size()) - 1);
    shown_.insert(shown_.end(), arriving.begin(), arriving.end());
    endInsertRows();
  }
  emit changed();
}

void TrafficLog::set_paused(bool paused) {
  if (paused == paused_) return;
  // Has to run under the old state: at a resume, the frames still waiting count as passed by.
  flush();  // what came before the pause is shown
  paused_ = paused;
  emit changed();
}

void TrafficLog::clear() {
  // Otherwise frames still waiting would turn up in the emptied table at the next batch.
  flush();
  beginResetModel();
  cached_seq_ = kNoRow;
  // The numbering goes on instead of starting again, so new frames do not get the numbers of
  // cleared ones.
  first_seq_ += ring_.size();
  ring_.clear();
  shown_.clear();
  endResetModel();
  dropped_ = 0;
  passed_while_paused_ = 0;
  emit changed();
}

void TrafficLog::reset_counters() {
  // Frames that came before the reset are counted now, so they do not appear in the new counts.
  flush();
  counters_.reset();
  emit changed();
}

void TrafficLog::set_filter(VerdictFilter filter) {
  // An unchanged value returns early, since rebuild_shown() walks the whole ring.
  if (filter == filter_) return;
  filter_ = filter;
  rebuild_shown();
}

void TrafficLog::set_search(const QByteArray& pattern) {
  if (pattern == search_) return;
  search_ = pattern;
  rebuild_shown();
}

void TrafficLog::set_address(int address) {
  if (address == address_) return;
  address_ = address;
  rebuild_shown();
}

// Takes in the waiting frames, then judges the whole ring again under the new settings. The model
// reset makes views drop their selection.
void TrafficLog::rebuild_shown() {
  flush();
  beginResetModel();
  shown_.clear();
  quint64 seq = first_seq_;
  for (const TrafficEvent& e : ring_) {
    if (passes(e)) shown_.push_back(seq);
    ++seq;
  }
  endResetModel();
  emit changed();
}

bool TrafficLog::passes(const TrafficEvent& e) const {
  // A time-out without bytes cannot match a pattern, so it is hidden while a search is set.
  if (!search_.isEmpty() && !e.bytes.contains(search_)) return false;
  if (address_ != 0) {
    // A reply belongs to the address of its request, a stray one too.
    const QByteArray& frame = e.request.isEmpty() ? e.bytes : e.request;
    if (frame.isEmpty() || quint8(frame[0]) != address_) return false;
  }
  if (filter_ == VerdictFilter::All) return true;
  // With a verdict filter set, only received events can show; requests and discarded bytes are
  // hidden.
  if (e.direction != TrafficDirection::Received) return false;
  const AttemptVerdict v = e.verdict.verdict;
  switch (filter_) {
    case VerdictFilter::Good:
      return v == AttemptVerdict::Good;
    case VerdictFilter::TimeOut:
      return v == AttemptVerdict::TimeOut;
    case VerdictFilter::Exception:
      return v == AttemptVerdict::Exception;
    // Stopped and NotSent belong to none of the verdict filters, so such events show only under
    // All.
    case VerdictFilter::Refused:
      return v != AttemptVerdict::Good && v != AttemptVerdict::TimeOut &&
             v != AttemptVerdict::Exception && v != AttemptVerdict::Stopped &&
             v != AttemptVerdict::NotSent;
    case VerdictFilter::All:
      break;
  }
  return true;
}

// The row must lie within shown_, which data() checks before it calls. A row with number 21 while
// first_seq_ is 17 is ring index 4.
const TrafficEvent& TrafficLog::event_at(int row) const {
  return ring_[std::size_t(shown_[std::size_t(row)] - first_seq_)];
}

bool TrafficLog::refused_at(int row) const { return is_refused(event_at(row)); }

const TrafficRow& TrafficLog::row_at(int row) const {
  // A view asks for one row's cells one after the other: it is decoded once.
  const quint64 seq = shown_[std::size_t(row)];
  // The key is the sequence number and not the row, so the entry stays right when older rows drop
  // out and the rest move up. There is one slot: asking for another row overwrites what an earlier
  // reference shows.
  if (seq != cached_seq_) {
    cached_row_ = decode_traffic(event_at(row));
    cached_seq_ = seq;
  }
  return cached_row_;
}

int TrafficLog::rowCount(const QModelIndex& parent) const {
  // The table is flat: an existing cell as parent has no rows below it.
  return parent.isValid() ? 0 : int(shown_.size());
}

int TrafficLog::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QString TrafficLog::cell_text(const TrafficEvent& e, const TrafficRow& row, int column) const {
  // Negative values give an empty cell.
  auto number = [](int n) { return n < 0 ? QString() : QString::number(n); };
  switch (column) {
    case ColTime:
      return row.time.toString(QStringLiteral("HH:mm:ss.zzz"));
    case ColDirection:
      return direction_caption(row.direction);
    case ColAttempt:
      return row.attempt > 0 ? QString::number(row.attempt) : QString();
    case ColAddress:
      // A Modbus TCP frame: the unit id, with the transaction it belongs to.
      if (row.framing == Framing::Mbap && row.transaction >= 0)
        return tr("%1 [事务号%2]").arg(number(row.address)).arg(row.transaction);
      return number(row.address);
    case ColFunction:
      return number(row.function);
    case ColRegisters: {
      if (row.first_register >= 0)
        return QStringLiteral("%1/%2").arg(row.first_register).arg(row.register_count);
      // A time-out names the registers it waited for.
      if (row.reply && e.bytes.isEmpty() && e.request.size() >= 6) {
        // The request is decoded as though it had just been sent, which yields its register and
        // count. The framing is copied so that both are read in the same layout.
        TrafficEvent sent{e.time, TrafficDirection::Sent, e.request, 0, e.request, e.kind, 0, {},
                          -1};
        sent.framing = e.framing;
        const TrafficRow asked = decode_traffic(sent);
        return QStringLiteral("%1/%2").arg(asked.first_register).arg(asked.register_count);
      }
      return {};
    }
    case ColByteCount:
      return number(row.byte_count);
    case ColValues:
      return row.values;
    case ColHex:
      return row.hex;
    case ColVerdict:
      return row.reply ? verdict_caption(row.verdict) : QString();
    case ColRoundTrip:
      return row.reply && row.round_trip_ms >= 0 ? QString::number(row.round_trip_ms, 'f', 1)
                                                 : QString();
  }
  return {};
}

QVariant TrafficLog::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= int(shown_.size())) return {};
  const TrafficEvent& e = event_at(index.row());
  switch (role) {
    case Qt::DisplayRole: {
      // Laying out a long text costs the painter more than the column shows.
      const QString text = cell_text(e, row_at(index.row()), index.column());
      if (text.size() <= kShownChars) return text;
      // The ellipsis counts towards the limit: a text of 61 characters becomes its first 59 and
      // the ellipsis, 60 in all.
      return QString(text.left(kShownChars - 1) + QChar(0x2026));
    }
    case Qt::ToolTipRole:
      return cell_text(e, row_at(index.row()), index.column());
    case Qt::ForegroundRole:
      if (e.direction != TrafficDirection::Received) return {};
      if (is_refused(e)) return QBrush(QColor(0xB0, 0x00, 0x00));
      if (e.verdict.verdict == AttemptVerdict::TimeOut) return QBrush(QColor(0x80, 0x60, 0x00));
      return {};
    case Qt::BackgroundRole:
      if (is_refused(e)) return QBrush(QColor(0xFF, 0xE0, 0xE0));
      return {};
    default:
      return {};
  }
}

QVariant TrafficLog::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
      section >= ColumnCount)
    return {};
  // kHeaders follows the order of Column, so a new column needs its title at the same position.
  return tr(kHeaders[section]);
}

// Does not flush: a caller that wants the waiting frames too calls flush() first.
Workbook TrafficLog::shown_rows() const {
  Workbook book;
  for (int c = 0; c < ColumnCount; ++c) book.set_text(1, 1, c + 1, tr(kHeaders[c]));
  for (int r = 0; r < int(shown_.size()); ++r) {
    const TrafficEvent& e = event_at(r);
    const TrafficRow row = decode_traffic(e);
    // The sheet is numbered from 1 and its row 1 holds the titles, so table row 0 goes to sheet
    // row 2.
    for (int c = 0; c < ColumnCount; ++c) book.set_text(1, r + 2, c + 1, cell_text(e, row, c));
  }
  return book;
}

}  // namespace pq::traffic
