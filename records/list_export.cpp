#include "records/list_export.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include "records/list_snapshot.h"

namespace pq::records {

struct ListExport::Job {
  Workbook list;
  Setup setup;
  QString folder;  // written by the flow on the export thread
  bool written = false;
  QPointer<ListExport> owner;
};

namespace {

// The copy goes on in slices of about this long, one per turn of the event
// loop. A turn may run two slices back to back (the next one is queued before
// the loop looks at anything else), so two must fit in a frame.
constexpr int kSliceMs = 6;
constexpr long long kCellsPerCheck = 8192;

// The flow's dialogs, called on the export thread and shown on the GUI thread.
class GuiThreadUi final : public ExportUi {
 public:
  explicit GuiThreadUi(std::shared_ptr<ListExport::Job> job) : job_(std::move(job)) {}

  std::optional<SaveChoice> choose_file(const QString& folder, const QString& name) override {
    std::optional<SaveChoice> choice;
    on_gui_thread([&](ExportUi& ui) { choice = ui.choose_file(folder, name); });
    return choice;
  }
  bool confirm_overwrite(const QString& path) override {
    bool yes = false;
    on_gui_thread([&](ExportUi& ui) { yes = ui.confirm_overwrite(path); });
    return yes;
  }
  void show_message(const QString& text) override {
    on_gui_thread([&](ExportUi& ui) {
      // The flow has just moved the folder to the chosen file's (if it does).
      if (job_->setup.follow_folder && job_->setup.request.follow_folder &&
          !job_->setup.request.folder_after_message)
        job_->setup.follow_folder(job_->folder);
      ui.show_message(text);
    });
  }

 private:
  // Runs `call` on the GUI thread and waits for it; nothing runs once the
  // window is gone (a cancelled dialog, then).
  template <typename Call>
  void on_gui_thread(Call call) {
    auto job = job_;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [job, &call] {
          if (job->owner) call(*job->setup.ui);
        },
        Qt::BlockingQueuedConnection);
  }

  std::shared_ptr<ListExport::Job> job_;
};

}  // namespace

ListExport::ListExport(QObject* parent) : QObject(parent) {}

ListExport::~ListExport() {
  // A running export goes on without its dialogs; its thread object goes
  // when it has ended.
  if (!thread_) return;
  connect(thread_, &QThread::finished, thread_, &QObject::deleteLater);
  if (thread_->isFinished()) thread_->deleteLater();  // finished() may have come already
}

bool ListExport::start(const Workbook& list, Setup setup) {
  if (running_) return false;
  auto job = std::make_shared<Job>();
  job->setup = std::move(setup);
  job->folder = job->setup.folder;
  job->owner = this;
  job_ = job;
  running_ = true;
  snapshot_ = std::make_unique<WorkbookSnapshot>(list);
  // The first slice, too, runs on a turn of its own, not after the click's work.
  QTimer::singleShot(0, this, &ListExport::copy_slice);
  return true;
}

void ListExport::copy_slice() {
  QElapsedTimer slice;
  slice.start();
  while (!snapshot_->step(kCellsPerCheck))
    if (slice.elapsed() >= kSliceMs) {
      QTimer::singleShot(0, this, &ListExport::copy_slice);
      return;
    }
  job_->list = snapshot_->take();
  snapshot_.reset();
  start_thread();
}

void ListExport::start_thread() {
  auto job = job_;
  thread_ = QThread::create([job] {
    GuiThreadUi ui(job);
    job->written = export_workbook(job->list, job->setup.request, job->folder, ui, job->setup.now);
    job->list = Workbook();  // the copy goes now, not when the last reference does
  });
  thread_->setObjectName(QStringLiteral("record list export"));
  connect(thread_, &QThread::finished, this, &ListExport::on_thread_finished);
  thread_->start();
}

void ListExport::on_thread_finished() {
  // finished() comes as the thread's last act: it has ended, or is just about to.
  thread_->wait();
  delete thread_;
  thread_ = nullptr;
  const bool written = job_->written;
  // The export folder follows the written file (again, when it did before the message).
  if (written && job_->setup.follow_folder && job_->setup.request.follow_folder)
    job_->setup.follow_folder(job_->folder);
  running_ = false;
  job_.reset();
  emit finished(written);
}

}  // namespace pq::records
