#include "records/list_export.h"

#include <QElapsedTimer>
#include <QTimer>

#include "platform/export/export_job.h"
#include "platform/xls/xls_writer.h"
#include "records/list_snapshot.h"

namespace pq::records {

namespace {

// The copy goes on in slices of about this long, one per turn of the event
// loop. A turn may run two slices back to back (the next one is queued before
// the loop looks at anything else), so two must fit in a frame.
constexpr int kSliceMs = 6;
constexpr long long kCellsPerCheck = 8192;

}  // namespace

ListExport::ListExport(QObject* parent) : QObject(parent), job_(new ExportJob(this)) {
  connect(job_, &ExportJob::finished, this, &ListExport::on_written);
}

// The job goes with it: its write stops at the next row.
ListExport::~ListExport() = default;

bool ListExport::running() const { return copying() || job_->running(); }

bool ListExport::start(const Workbook& list, Setup setup) {
  if (running()) return false;
  const std::optional<ExportTarget> target = choose_export_target(
      *setup.ui, setup.folder, proposed_export_name(setup.request.prefix, setup.now),
      [&list] { return static_cast<qint64>(xls_row_overflow(list)); });
  if (!target) return false;
  setup_ = std::move(setup);
  target_ = *target;
  snapshot_ = std::make_unique<WorkbookSnapshot>(list);
  // The first slice, too, runs on a turn of its own, not after the click's work.
  QTimer::singleShot(0, this, &ListExport::copy_slice);
  return true;
}

void ListExport::stop() {
  if (copying()) {
    snapshot_.reset();
    emit finished(false);
    return;
  }
  job_->stop();
}

void ListExport::copy_slice() {
  if (!snapshot_) return;  // stopped meanwhile
  QElapsedTimer slice;
  slice.start();
  while (!snapshot_->step(kCellsPerCheck))
    if (slice.elapsed() >= kSliceMs) {
      QTimer::singleShot(0, this, &ListExport::copy_slice);
      return;
    }
  auto copy = std::make_shared<const Workbook>(snapshot_->take());
  snapshot_.reset();
  job_->start([copy, target = target_](ExportJob::Control& control, QString* error) {
    return write_workbook(*copy, target.path, target.type, error, control.stop());
  });
}

void ListExport::on_written(bool written) {
  // A failed or stopped write ends silently, as every export's does.
  if (written)
    announce_export(setup_.request, target_.path, *setup_.ui, [this](const QString& folder) {
      if (setup_.follow_folder) setup_.follow_folder(folder);
    });
  emit finished(written);
}

}  // namespace pq::records
