// A window's progress bar following its export job: shown when the export
// starts, measured in thousandths once the job tells its progress (busy until
// then, or throughout for a job that never tells), hidden when it ends.
#pragma once

class QProgressBar;

namespace pq {

class ExportJob;

// Once, when the window is built.
void connect_export_progress(ExportJob* job, QProgressBar* bar);
// At each start: `measured` shows 0 of 1000 at once, else busy.
void start_export_progress(QProgressBar* bar, bool measured);

}  // namespace pq
