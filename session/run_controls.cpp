/*
 * Posts a window's sequences through the session and calls the window's update whenever the answer
 * to "may a run start" can have changed.
 */
#include "session/run_controls.h"

#include <QWidget>

#include "session/session.h"

namespace pq::app {

RunControls::RunControls(Session& session, QWidget* window, std::function<void()> update)
    : QObject(window), session_(session), window_(window), update_(std::move(update)) {
  connect(&session_, &Session::live_changed, this, [this] {
    if (update_) update_();
  });
}

bool RunControls::start(std::shared_ptr<Sequence> sequence) {
  std::shared_ptr<Run> run = session_.post(window_, std::move(sequence));
  if (!run) return false;
  // Session::post() announces the live run before it returns, so that update still saw the
  // previous run_. The update below sees the new one.
  run_ = std::move(run);
  connect(run_.get(), &Run::finished, this, [this](RunOutcome outcome) {
    // Listeners go first: if one starts the next run, the update already reflects it.
    emit finished(outcome);
    if (update_) update_();
  });
  if (update_) update_();
  return true;
}

bool RunControls::any_live() const { return session_.busy(); }

void RunControls::stop() {
  if (run_) run_->stop();
}

void RunControls::stop_now() {
  if (run_) run_->stop_now();
}

}  // namespace pq::app
