// The virtual instrument with a few reads answered differently: chosen
// registers answer with given data, or not at all. Everything else goes to
// the instrument.
#pragma once

#include <QByteArray>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "link/frame_peer.h"
#include "sim/sim_peer.h"
#include "support/reply_frames.h"

namespace pq::test {

class OverridePeer : public FramePeer {
 public:
  explicit OverridePeer(std::shared_ptr<sim::SimPeer> instrument)
      : instrument_(std::move(instrument)) {}

  // A read starting at `first_register` answers with these data bytes.
  void answer(int first_register, QByteArray data) {
    std::lock_guard lock(mutex_);
    answers_[first_register] = std::move(data);
  }
  // A read starting at `first_register` gets no reply.
  void silence(int first_register) {
    std::lock_guard lock(mutex_);
    silent_.insert(first_register);
  }

  std::vector<ReplyChunk> on_bytes(const QByteArray& written) override {
    if (written.size() == 8 && written[1] == char(3)) {
      const int first = (std::uint8_t(written[2]) << 8) | std::uint8_t(written[3]);
      std::lock_guard lock(mutex_);
      if (silent_.count(first)) return {};
      const auto it = answers_.find(first);
      if (it != answers_.end()) return {{0, read_reply(written[0], it->second)}};
    }
    return instrument_->on_bytes(written);
  }

 private:
  std::shared_ptr<sim::SimPeer> instrument_;
  std::mutex mutex_;
  std::map<int, QByteArray> answers_;
  std::set<int> silent_;
};

// Big-endian register data.
inline QByteArray int16_data(std::initializer_list<int> values) {
  QByteArray out;
  for (int v : values) {
    out.append(char((v >> 8) & 0xFF));
    out.append(char(v & 0xFF));
  }
  return out;
}

inline QByteArray float_data(std::initializer_list<float> values) {
  QByteArray out;
  for (float v : values) {
    quint32 bits;
    std::memcpy(&bits, &v, 4);
    for (int shift = 24; shift >= 0; shift -= 8) out.append(char((bits >> shift) & 0xFF));
  }
  return out;
}

}  // namespace pq::test
