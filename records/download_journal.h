// A record download in the measurement journal: the header and every block
// as read, appended as they come, and what a download that stopped (a
// failure, Cancel, a crash) kept, for the next one to resume from.
//
// A run holds one log's blocks: a resumed download appends to the run it
// resumes; one that finds the log changed starts a run of its own.
#pragma once

#include <QDateTime>
#include <functional>
#include <memory>
#include <optional>

#include "journal/journal.h"
#include "records/data_call.h"
#include "records/record_block.h"

namespace pq::journal {

class DownloadJournal {
 public:
  // `start` describes the link (kind, time and the rest are set here).
  DownloadJournal(Journal& journal, RunStart start, std::function<QDateTime()> now);

  // The newest download that did not get all its records, with the blocks it
  // kept from record 1 on: the download goes on in its run. None when there
  // is nothing to resume.
  std::shared_ptr<const records::KeptDownload> resume();
  // What resume() would take up, without taking it: the records kept and
  // the records of the log then; none when there is nothing to resume.
  std::optional<std::pair<int, int>> resumable();
  // The run resumed (0: none).
  qint64 resumed_run() const { return resumed_; }

  // The download's view calls, in their order.
  void sized(int total, records::RecordLayout layout);
  void block(const records::RecordBlock& block);
  void ended(bool completed);

  qint64 run() const { return run_; }

 private:
  void begin();
  std::optional<qint64> candidate(records::KeptDownload* kept);

  Journal& journal_;
  RunStart start_;
  std::function<QDateTime()> now_;
  qint64 run_ = 0;
  qint64 resumed_ = 0;
  int total_ = 0, record_size_ = 0;
};

// The header a download run keeps, as a capture.
inline const QString kHeaderCapture = QStringLiteral("header");

}  // namespace pq::journal
