// What the record download tells whoever shows it: the records window, pqlink. The download
// runs on the link thread and reaches its view through
// pq::ViewChannel<DownloadView>: queued to the GUI thread in the program,
// direct in tests and pqlink.
//
// Order of the calls of one download:
//   download_begun                      always first
//   download_sized                      once the header is accepted (and the
//                                       time estimate agreed, on a serial line)
//   rows_decoded, progress              once per block read, in list order
//   download_finished | download_aborted   exactly one of them, always last
//
// Messages (lock failure, header refused, the estimate question, the
// Retry/Cancel question, the summary "召测数据：N,耗时:T") go through the
// sequence's prompter, not through the view: a failure's message comes
// before download_aborted, the summary right after download_finished.
#pragma once

#include <QString>

#include "records/record_block.h"
#include "records/record_layout.h"

namespace pq::records {

struct DownloadSummary {
  int rows = 0;          // records written to the list (list rows 1 .. rows)
  int record_count = 0;  // the count the page header announced (N)
  QString elapsed;       // seconds, up to 7 significant digits ("12.375")
  QString message;       // "召测数据：" + N + ",耗时:" + elapsed, told after the call
};

class DownloadView {
 public:
  virtual ~DownloadView() = default;

  // The download has started; no record is known yet. The record list has
  // already been started from its template (start_record_list, record_list.h).
  virtual void download_begun() = 0;

  // The header was accepted: `total` records of `layout` follow, none of
  // them decoded yet.
  virtual void download_sized(int total, RecordLayout layout) = 0;

  // One block decoded: its rows belong in the record list (write_record_rows,
  // record_list.h), the last of them (block.last_row()) the newest record.
  // Blocks arrive in order; a block holds 1 to 30 records.
  virtual void rows_decoded(const RecordBlock& block) = 0;

  // `done` of `total` records decoded; follows every rows_decoded.
  virtual void progress(int done, int total) = 0;

  // The download completed: the record list holds summary.rows records when
  // that is above 0 (finish_record_list), and the records can be charted
  // whole. The download's progress is over. The summary message follows
  // through the prompter.
  virtual void download_finished(const DownloadSummary& summary) = 0;

  // The download ended early (failure, Cancel, stop, shut-down): its progress
  // is over. The rows written so far stay; the list's row count and the
  // summary are left as they were.
  virtual void download_aborted() = 0;
};

}  // namespace pq::records
