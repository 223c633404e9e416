/*
 * Forwards a request to the wrapped transport and reports its fate to the supervisor. wrap() must
 * come first, since the calls go to inner_; prepare() then starts the request by resetting told_
 * and trying_. Failures of the later steps meet in failed().
 */
#include "link/supervised_line.h"

namespace pq {

void SupervisedLine::wrap(Transport& inner, Reopen reopen) {
  inner_ = &inner;
  reopen_ = std::move(reopen);
}

bool SupervisedLine::prepare(const LinkSettings& settings, QString* error) {
  told_ = false;
  // Fixed before line_works() can end the outage, so a write that fails later in this request
  // still counts as a failed try.
  trying_ = supervisor_.lost();
  if (!supervisor_.try_due()) {
    // No try was made, so only the request counts as failed; failed() would also report a failed
    // try or a new outage.
    supervisor_.request_failed();
    if (error)
      *error =
          QStringLiteral("the line is gone; the next try in %1 ms").arg(supervisor_.ms_until_try());
    return false;
  }
  if ((reopen_ && !reopen_(error)) || !inner_->prepare(settings, error)) {
    failed();
    return false;
  }
  supervisor_.line_works();
  return true;
}

bool SupervisedLine::write(const QByteArray& frame, QString* error) {
  if (inner_->write(frame, error)) return true;
  failed();
  return false;
}

LineRead SupervisedLine::read_some(QByteArray& into, int wait_ms) {
  const LineRead read = inner_->read_some(into, wait_ms);
  if (read == LineRead::Lost) failed();
  return read;
}

void SupervisedLine::finish(bool line_error) {
  inner_->finish(line_error);
  if (line_error) failed();
}

void SupervisedLine::failed() {
  if (told_) return;
  told_ = true;
  if (trying_)
    supervisor_.try_failed();
  else
    supervisor_.line_gone();
  supervisor_.request_failed();
}

}  // namespace pq
