/*
 * Collects stream bytes and cuts off each frame once its header's length is satisfied; a partial
 * frame waits for the next call, while an impossible header empties the buffer.
 */
#include "sim/mbap_framer.h"

#include "link/mbap.h"

namespace pq::sim {

std::vector<QByteArray> MbapFramer::feed(const QByteArray& bytes) {
  pending_ += bytes;
  std::vector<QByteArray> frames;
  while (const auto h = mbap_header(pending_)) {
    if (h->protocol != 0 || h->length < 2) {
      discarded_ += pending_.size();
      pending_.clear();
      break;
    }
    if (pending_.size() < h->frame_size()) break;
    frames.push_back(pending_.left(h->frame_size()));
    pending_.remove(0, h->frame_size());
  }
  return frames;
}

}  // namespace pq::sim
