// The record download on the link thread: lock page 1 and read its header,
// ask before a long transfer on a serial line, then walk the pages, reading
// each page's records block by block, decoding them and handing them to the
// view block by block.
//
// Soft stop (the window's "停止"): the block read under way is finished and
// decoded, then the download aborts before the next block. A shut-down (the
// link's stop flag) ends the request under way at once and aborts without a
// message.
//
// The link service runs one sequence at a time and refuses a second post, so
// a new download never starts before the previous one has returned; the
// window starts one only when its post is accepted. One sequence object per
// download: a stopped one stays stopped.
#pragma once

#include <QCoreApplication>
#include <QtGlobal>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "link/request_cycle.h"
#include "link/sequence.h"
#include "link/view_channel.h"
#include "records/download_view.h"

namespace pq::records {

// Messages of the download, kept in Chinese and translated where they are
// told (download_text).
inline constexpr const char* kLockFirstPageFailed =
    QT_TRANSLATE_NOOP("pq::records", "锁定1页数据失败！");
inline constexpr const char* kLockPageFailed =
    QT_TRANSLATE_NOOP("pq::records", "锁定数据失败，请重试！");
inline constexpr const char* kBlockReadFailed =
    QT_TRANSLATE_NOOP("pq::records", "召测数据记录，失败！");

// The records window waits three times as long for a reply as the others:
// 3000 ms against the usual 1000 (tests shorten both alike).
inline constexpr int kRecordsReplyTimerFactor = 3;
inline CycleOptions records_cycle(CycleOptions usual) {
  usual.reply_timeout_ms *= kRecordsReplyTimerFactor;
  return usual;
}

// What the journal kept of a download that stopped: its header and the
// replies of its blocks from record 1 on, without a hole. A download given
// this reads the header and the first block; when they are the same the
// blocks kept are handed over without reading them again and the download
// goes on from the first record not kept. Otherwise it says so
// (kLogChanged) and reads everything afresh.
struct KeptDownload {
  int record_count = 0;
  int record_size = 0;
  std::vector<QByteArray> blocks;
};
inline constexpr const char* kLogChanged =
    QT_TRANSLATE_NOOP("pq::records", "仪表数据记录已改变，无法接续上次召测，从第1条记录重新召测！");
// One of the texts above in the language of the program.
QString download_text(const char* text);

struct DownloadOptions {
  CycleOptions cycle = records_cycle(CycleOptions{});
  // Monotonic milliseconds for the elapsed time (any origin); empty: a
  // steady clock started with the download.
  std::function<qint64()> elapsed_ms;
  // A download to resume (see KeptDownload); none: from the first record.
  std::shared_ptr<const KeptDownload> resume;
};

enum class DownloadOutcome { NotRun, Completed, Aborted };

class DataCallSequence final : public Sequence {
 public:
  explicit DataCallSequence(ViewChannel<DownloadView> view, DownloadOptions options = {});

  void run(SequenceContext& context) override;

  // The stop click (a soft stop, any thread) takes effect before the next
  // block read.
  bool stops_softly() const override { return true; }

  // After run() (in the window: once the link service reports the sequence
  // finished): how the download ended and how many records it wrote.
  DownloadOutcome outcome() const { return outcome_; }
  int rows() const { return rows_; }

 private:
  class Run;
  ViewChannel<DownloadView> view_;
  DownloadOptions options_;
  DownloadOutcome outcome_ = DownloadOutcome::NotRun;
  int rows_ = 0;
};

}  // namespace pq::records
