/*
 * Tracks one posted sequence from live to returned and routes stop requests to the sequence, the
 * link or both. Stops are ignored once it has returned.
 */
#include "session/run.h"

#include <QWidget>

#include "link/link_service.h"
#include "link/sequence.h"

namespace pq::app {

Run::Run(LinkService* link, quint64 ticket, std::shared_ptr<Sequence> sequence, QWidget* poster)
    : link_(link), ticket_(ticket), sequence_(std::move(sequence)), poster_(poster) {}

Run::~Run() = default;

void Run::stop() {
  if (!running_) return;
  stop_asked_ = true;
  if (sequence_->stops_softly())
    sequence_->request_soft_stop();
  else if (link_)
    link_->request_stop(ticket_);
}

void Run::stop_now() {
  if (!running_) return;
  stop_asked_ = true;
  // The link first: a sequence that sees the soft stop sees the link's too.
  if (link_) link_->request_stop(ticket_);
  sequence_->request_soft_stop();
}

void Run::returned() {
  if (!running_) return;
  // Cleared before the signal, so listeners already see the run as over and a second call emits
  // nothing.
  running_ = false;
  emit finished(stop_asked_ ? RunOutcome::Stopped : RunOutcome::Returned);
}

// From here on stop_now() reaches only the sequence.
void Run::detach() { link_ = nullptr; }

}  // namespace pq::app
