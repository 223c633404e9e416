// A record download in the measurement journal: sits between the download
// and its view (which sees every call unchanged), keeps the header and every
// block as read before the view hears of it, and what a download that
// stopped (a failure, Cancel, a crash) kept, for the next one to resume from.
//
// A run holds one log's blocks and begins with the first block read: a
// download that kept nothing leaves no run. A resumed download appends to the
// run it resumes; one that finds the log changed starts a run of its own.
#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "journal/run_keeper.h"
#include "records/data_call.h"
#include "records/download_view.h"
#include "records/record_block.h"

namespace pq::records {

// A download's run kind, and the header its run keeps as a capture.
inline const QString kRecordsRun = QStringLiteral("records");
inline const QString kHeaderCapture = QStringLiteral("header");

class DownloadJournal : public records::DownloadView {
 public:
  DownloadJournal(journal::RunKeeper& keeper, records::DownloadView& view)
      : keeper_(keeper), view_(view) {}

  // The newest download that did not get all its records, with the blocks it
  // kept from record 1 on: the download goes on in its run. None when there
  // is nothing to resume.
  std::shared_ptr<const records::KeptDownload> resume();
  // What resume() would take up, without taking it: the records kept and
  // the records of the log then; none when there is nothing to resume.
  std::optional<std::pair<int, int>> resumable();
  // The run resumed (0: none).
  qint64 resumed_run() const { return resumed_; }
  qint64 run() const { return run_; }

  void download_begun() override { view_.download_begun(); }
  void download_sized(int total, records::RecordLayout layout) override;
  void rows_decoded(const records::RecordBlock& block) override;
  void progress(int done, int total) override { view_.progress(done, total); }
  void download_finished(const records::DownloadSummary& summary) override;
  void download_aborted() override;
  // The view goes away before its download ended (the window closed: the
  // calls still under way never arrive): the run ends with what it kept.
  void abandon() { end(); }

 private:
  void begin();
  void end();
  std::optional<qint64> candidate(records::KeptDownload* kept);

  journal::RunKeeper& keeper_;
  records::DownloadView& view_;
  qint64 run_ = 0;
  qint64 resumed_ = 0;
  int total_ = 0, record_size_ = 0;
};

}  // namespace pq::records
