#include "records/list_export.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <atomic>

namespace pq::records {

struct ListExport::Job {
  Workbook list;
  Setup setup;
  QString folder;  // written by the flow on the export thread
  QPointer<ListExport> owner;
};

namespace {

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

ListExport::~ListExport() = default;  // a running export goes on without its dialogs

bool ListExport::start(Workbook list, Setup setup) {
  if (running_) return false;
  auto job = std::make_shared<Job>();
  job->list = std::move(list);
  job->setup = std::move(setup);
  job->folder = job->setup.folder;
  job->owner = this;
  job_ = job;
  running_ = true;

  QThread* thread = QThread::create([job] {
    GuiThreadUi ui(job);
    const bool written =
        export_workbook(job->list, job->setup.request, job->folder, ui, job->setup.now);
    job->list = Workbook();  // the copy goes now, not when the last reference does
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [job, written] {
          if (job->owner) job->owner->on_finished(written);
        },
        Qt::QueuedConnection);
  });
  thread->setObjectName(QStringLiteral("record list export"));
  connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  thread->start();
  return true;
}

void ListExport::on_finished(bool written) {
  if (written && job_->setup.follow_folder && job_->setup.request.follow_folder &&
      job_->setup.request.folder_after_message)
    job_->setup.follow_folder(job_->folder);
  running_ = false;
  job_.reset();
  emit finished(written);
}

}  // namespace pq::records
