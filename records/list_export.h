// "保存为Excel" of the record list without holding up the window: the shared
// export flow runs on a thread of its own over a copy of the list, so that
// writing 65536 x 137 numbers (seconds) never blocks the GUI thread, while
// its save dialog, overwrite question and message are shown on the GUI thread
// (the export thread waits for each answer). A window that goes away while
// the file is written takes its dialogs with it: the file is still written,
// the message is dropped.
#pragma once

#include <QDateTime>
#include <QObject>
#include <functional>
#include <memory>

class QThread;

#include "platform/export/export_flow.h"
#include "platform/workbook.h"

namespace pq::records {

class WorkbookSnapshot;

class ListExport : public QObject {
  Q_OBJECT

 public:
  struct Setup {
    std::unique_ptr<ExportUi> ui;  // used on the GUI thread only
    ExportRequest request;
    QString folder;  // where the dialog opens
    QDateTime now;
    // The export folder follows the chosen file: called on the GUI thread
    // before the success message.
    std::function<void(const QString& folder)> follow_folder;
  };

  explicit ListExport(QObject* parent = nullptr);
  ~ListExport() override;

  // Starts the export of `list`, which must not change until the copy the
  // file is written from has been taken (a few turns of the event loop;
  // copying() tells). False (nothing started) while an export runs.
  bool start(const Workbook& list, Setup setup);
  bool copying() const { return snapshot_ != nullptr; }
  bool running() const { return running_; }

  struct Job;  // what the export thread works on

 signals:
  // The export has ended; `written` when the file was written.
  void finished(bool written);

 private:
  void copy_slice();
  void start_thread();
  void on_thread_finished();

  bool running_ = false;
  std::shared_ptr<Job> job_;
  QThread* thread_ = nullptr;
  std::unique_ptr<WorkbookSnapshot> snapshot_;
};

}  // namespace pq::records
