// Helpers of the record download tests: a view that fills a list workbook
// as the window does and notes every call, an instrument wrapper that lets a
// test answer or silence chosen frames, and the list the virtual instrument's
// records should give, computed through the list's texts.
#pragma once

#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "link/codec.h"
#include "link/frame_peer.h"
#include "platform/number_format.h"
#include "records/download_view.h"
#include "records/record_list.h"
#include "sim/record_memory.h"
#include "sim/sim_peer.h"

namespace pq::records::test {

class ListView : public DownloadView {
 public:
  void download_begun() override { events << "begun"; }
  void download_sized(int total, RecordLayout layout) override {
    events << QStringLiteral("sized %1 %2")
                  .arg(total)
                  .arg(layout == RecordLayout::Small ? "small" : "large");
  }
  void rows_decoded(const RecordBlock& block) override {
    SheetCells cells(book);
    write_record_rows(cells, block);
    if (on_rows) on_rows(block);
  }
  void progress(int done, int total) override {
    last_progress = QStringLiteral("%1/%2").arg(done).arg(total);
  }
  void download_finished(const DownloadSummary& s) override {
    events << "finished";
    summary = s;
    SheetCells cells(book);
    finish_record_list(cells, s.rows);
  }
  void download_aborted() override { events << "aborted"; }

  Workbook book = blank_record_list();
  QStringList events;
  QString last_progress;
  std::optional<DownloadSummary> summary;
  std::function<void(const RecordBlock&)> on_rows;
};

// What a frame the download writes asks for.
struct FrameKind {
  enum Kind { Lock, Header, Block, Other } kind = Other;
  int page = 0;   // Lock: the page word
  int first = 0;  // Block: first register
};

inline FrameKind classify(const QByteArray& f) {
  const auto u = [&](int i) { return int(quint8(f[i])); };
  if (f.size() == 13 && u(1) == 0x10 && u(2) == 0 && u(3) == 0)
    return {FrameKind::Lock, int(bytes_to_long(f, 0, 7)), 0};
  if (f.size() == 8 && u(1) == 0x03) {
    const int first = (u(2) << 8) | u(3);
    const int count = (u(4) << 8) | u(5);
    if (first == 0 && count == 6) return {FrameKind::Header, 0, 0};
    if (count == 1680 || count == 274) return {FrameKind::Block, 0, first};
  }
  return {};
}

// "L1 H B6 B1686 ...": the frames written, in order.
inline QString frame_text(const std::vector<QByteArray>& frames) {
  QStringList out;
  for (const QByteArray& f : frames) {
    const FrameKind k = classify(f);
    switch (k.kind) {
      case FrameKind::Lock:
        out << QStringLiteral("L%1").arg(k.page);
        break;
      case FrameKind::Header:
        out << "H";
        break;
      case FrameKind::Block:
        out << QStringLiteral("B%1").arg(k.first);
        break;
      default:
        out << "?";
        break;
    }
  }
  return out.join(' ');
}

// The virtual instrument behind a hook that may answer a frame itself
// (an empty reply is silence); every frame written is kept.
class HookedPeer : public FramePeer {
 public:
  using Reply = std::vector<ReplyChunk>;
  explicit HookedPeer(std::shared_ptr<sim::SimPeer> sim) : sim_(std::move(sim)) {}
  std::vector<ReplyChunk> on_bytes(const QByteArray& frame) override {
    frames.push_back(frame);
    if (hook)
      if (std::optional<Reply> reply = hook(frame)) return *reply;
    return sim_->on_bytes(frame);
  }
  std::function<std::optional<Reply>(const QByteArray&)> hook;
  std::vector<QByteArray> frames;

 private:
  std::shared_ptr<sim::SimPeer> sim_;
};

// The number a list cell should hold for a field: its text read back.
inline double cell_value_through_text(double value, sim::RecordLayout layout) {
  return parse_leading_number(format_number(value, layout == sim::RecordLayout::Small
                                                       ? QStringLiteral("######0.000###")
                                                       : QStringLiteral("######0.000")));
}

// Compares the list rows with the instrument's records, field by field; the
// number of differing cells (at most a few reported).
inline int list_differences(const Workbook& book, const sim::RecordMemory& memory, int count,
                            QStringList* report) {
  int differences = 0;
  const bool small = memory.layout() == sim::RecordLayout::Small;
  const int fields = small ? 27 : 136;
  for (int i = 0; i < count; ++i) {
    const QByteArray record = memory.record(i);
    for (int f = 0; f < fields; ++f) {
      const bool integer = f == 26 || (!small && f == 135);
      const double raw =
          integer ? double(bytes_to_long(record, f, 0)) : double(bytes_to_float(record, f, 0));
      const int col = (small && f == 26) ? 137 : f + 2;
      const double expected = cell_value_through_text(raw, memory.layout());
      const double got = book.number(1, i + 1, col);
      if (book.kind(1, i + 1, col) != CellKind::Number || got != expected) {
        if (++differences <= 5)
          *report << QStringLiteral("row %1 col %2: %3 wanted %4")
                         .arg(i + 1)
                         .arg(col)
                         .arg(got)
                         .arg(expected);
      }
    }
  }
  return differences;
}

}  // namespace pq::records::test
