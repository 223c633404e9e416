// "保存为Excel" of the record list without holding up the window: the file is
// chosen through the export's dialogs, the list is copied a slice at a time
// (so that it stays free to show), and the copy is written by an export job
// on a thread of its own, so that writing 65536 x 137 numbers (seconds) never
// blocks the GUI thread. Stopping it, or its going away with the window,
// ends the write at its next row: the chosen file stays as it was.
#pragma once

#include <QDateTime>
#include <QObject>
#include <functional>
#include <memory>

#include "platform/export/export_flow.h"
#include "platform/workbook.h"

namespace pq {
class ExportJob;
}

namespace pq::records {

class WorkbookSnapshot;

class ListExport : public QObject {
  Q_OBJECT

 public:
  struct Setup {
    std::unique_ptr<ExportUi> ui;
    ExportRequest request;
    QString folder;  // where the dialog opens
    QDateTime now;
    // The export folder follows the written file.
    std::function<void(const QString& folder)> follow_folder;
  };

  explicit ListExport(QObject* parent = nullptr);
  ~ListExport() override;

  // Asks for the file, then starts the export of `list`, which must not
  // change until the copy the file is written from has been taken (a few
  // turns of the event loop; copying() tells). False (nothing started) when
  // the user cancels or an export runs.
  bool start(const Workbook& list, Setup setup);
  void stop();
  bool copying() const { return snapshot_ != nullptr; }
  bool running() const;
  ExportJob* job() const { return job_; }

 signals:
  // The export has ended; `written` when the file was written.
  void finished(bool written);

 private:
  void copy_slice();
  void on_written(bool written);

  ExportJob* job_ = nullptr;
  Setup setup_;
  ExportTarget target_;
  std::unique_ptr<WorkbookSnapshot> snapshot_;
};

}  // namespace pq::records
