#include "platform/export/export_job.h"

#include <QMetaObject>

namespace pq {

struct ExportJob::State final : ExportJob::Control {
  bool stopped() const override { return stop_asked.load(); }
  void progress(qint64 now_done, qint64 now_total) override {
    done.store(now_done);
    total.store(now_total);
    // One queued call carries the latest numbers, however many rows passed.
    if (!progress_queued.exchange(true))
      QMetaObject::invokeMethod(owner, &ExportJob::on_progress, Qt::QueuedConnection);
  }

  ExportJob* owner = nullptr;
  std::atomic<bool> stop_asked{false};
  std::atomic<bool> progress_queued{false};
  std::atomic<qint64> done{0}, total{0};
  bool written = false;
  QString error;
};

ExportJob::ExportJob(QObject* parent) : QObject(parent) {}

ExportJob::~ExportJob() {
  // Queued news for this job goes with it; the write ends at its next row.
  if (state_) state_->stop_asked.store(true);
  if (thread_.joinable()) thread_.join();
}

bool ExportJob::start(Work work) {
  if (state_) return false;
  if (thread_.joinable()) thread_.join();  // the last job's thread, ended
  auto state = std::make_shared<State>();
  state->owner = this;
  state_ = state;
  thread_ = std::thread([this, state, work = std::move(work)] {
    state->written = work(*state, &state->error);
    QMetaObject::invokeMethod(this, &ExportJob::on_ended, Qt::QueuedConnection);
  });
  return true;
}

void ExportJob::stop() {
  if (state_) state_->stop_asked.store(true);
}

void ExportJob::on_progress() {
  if (!state_) return;
  state_->progress_queued.store(false);
  emit progress(state_->done.load(), state_->total.load());
}

void ExportJob::on_ended() {
  if (thread_.joinable()) thread_.join();  // its last act was to queue this
  const std::shared_ptr<State> state = std::move(state_);
  emit finished(state->written, state->error);
}

}  // namespace pq
