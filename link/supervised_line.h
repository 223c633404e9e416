// The line a request uses while a patrol is supervised (link/line_supervisor.h):
// the real line, looked after. In an outage a request whose try is not yet due
// fails before anything is touched (a patrol skips such a tick rather than
// send it); a due one first brings the network connection back (the serial
// port is opened by the line itself); the line found gone or a failed try is
// told to the supervisor once per request.
#pragma once

#include <functional>

#include "link/line_supervisor.h"
#include "link/transport.h"

namespace pq {

class SupervisedLine final : public Transport {
 public:
  // Brings a network connection back; true at once when it is up.
  using Reopen = std::function<bool(QString* error)>;

  explicit SupervisedLine(LineSupervisor& supervisor) : supervisor_(supervisor) {}
  // The line of the next request (the serial one has no `reopen`).
  void wrap(Transport& inner, Reopen reopen);

  bool is_network() const override { return inner_->is_network(); }
  bool prepare(const LinkSettings& settings, QString* error) override;
  void set_expected_reply_length(int length) override { inner_->set_expected_reply_length(length); }
  QByteArray take_stale() override { return inner_->take_stale(); }
  bool write(const QByteArray& frame, QString* error) override;
  LineRead read_some(QByteArray& into, int wait_ms) override;
  void finish(bool line_error) override;
  void release() override { inner_->release(); }

 private:
  void failed();

  LineSupervisor& supervisor_;
  Transport* inner_ = nullptr;
  Reopen reopen_;
  bool trying_ = false;  // this request is a try in an outage
  bool told_ = false;    // the supervisor heard of this request's failure
};

}  // namespace pq
