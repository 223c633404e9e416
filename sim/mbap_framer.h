// Cuts a Modbus TCP byte stream into frames by their headers, as a Modbus TCP
// server does: the length field says where each frame ends, so frames split
// over several segments or joined in one come out whole. A header that is not
// Modbus TCP (protocol id other than 0, a length that cannot be) puts the
// stream out of step for good: what is pending is dropped.
#pragma once

#include <QByteArray>
#include <vector>

namespace pq::sim {

class MbapFramer {
 public:
  // Every complete frame (header included) among the bytes so far, in order.
  std::vector<QByteArray> feed(const QByteArray& bytes);

  const QByteArray& pending() const { return pending_; }
  long long discarded() const { return discarded_; }

 private:
  QByteArray pending_;
  long long discarded_ = 0;
};

}  // namespace pq::sim
