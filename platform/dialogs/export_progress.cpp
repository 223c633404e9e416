/*
 * Ties a progress bar to the signals of an export job, switching it between a busy and a measured
 * display.
 */
#include "platform/dialogs/export_progress.h"

#include <QProgressBar>

#include "platform/export/export_job.h"

namespace pq {

namespace {
constexpr int kSteps = 1000;
}

void connect_export_progress(ExportJob* job, QProgressBar* bar) {
  QObject::connect(job, &ExportJob::progress, bar, [bar](qint64 done, qint64 total) {
    // Leaves the busy state at the first report; later reports find the range already set.
    if (bar->maximum() != kSteps) bar->setRange(0, kSteps);
    bar->setValue(total > 0 ? static_cast<int>(done * kSteps / total) : 0);
  });
  QObject::connect(job, &ExportJob::finished, bar, [bar] {
    bar->hide();
    bar->setRange(0, 100);
  });
}

void start_export_progress(QProgressBar* bar, bool measured) {
  // A range of 0 to 0 is how QProgressBar shows that it is busy.
  bar->setRange(0, measured ? kSteps : 0);
  bar->setValue(0);
  bar->show();
}

}  // namespace pq
