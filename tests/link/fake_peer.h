// A scripted instrument for the request-cycle tests: each write is answered by
// the next scripted reply (or silence), and every frame written is recorded.
#pragma once

#include <deque>
#include <functional>
#include <mutex>

#include "link/codec.h"
#include "link/frame_peer.h"

namespace pq::test {

// A correct read reply carrying `data`.
inline QByteArray read_reply(int address, const QByteArray& data) {
  QByteArray r;
  r.append(char(address));
  r.append(char(3));
  r.append(char(data.size()));
  r.append(data);
  append_crc(r);
  return r;
}

inline QByteArray write_reply(int address, int reg) {
  QByteArray r;
  r.append(char(address));
  r.append(char(0x10));
  r.append(char(reg >> 8));
  r.append(char(reg & 0xFF));
  r.append(char(0));
  r.append(char(2));
  append_crc(r);
  return r;
}

inline QByteArray exception_reply(int address, int function, int code) {
  QByteArray r;
  r.append(char(address));
  r.append(char(function | 0x80));
  r.append(char(code));
  append_crc(r);
  return r;
}

class FakePeer : public FramePeer {
 public:
  using Reply = std::vector<ReplyChunk>;
  static Reply silence() { return {}; }
  static Reply whole(QByteArray bytes, int delay_ms = 0) { return {ReplyChunk{delay_ms, bytes}}; }

  void script(Reply reply) {
    std::lock_guard lock(mutex_);
    replies_.push_back(std::move(reply));
  }
  // Answer used once the script is used up.
  void set_default(std::function<Reply(const QByteArray&)> answer) {
    std::lock_guard lock(mutex_);
    default_ = std::move(answer);
  }
  std::vector<QByteArray> written() const {
    std::lock_guard lock(mutex_);
    return written_;
  }

  std::vector<ReplyChunk> on_bytes(const QByteArray& frame) override {
    std::lock_guard lock(mutex_);
    written_.push_back(frame);
    if (!replies_.empty()) {
      Reply r = replies_.front();
      replies_.pop_front();
      return r;
    }
    return default_ ? default_(frame) : Reply{};
  }

 private:
  mutable std::mutex mutex_;
  std::deque<Reply> replies_;
  std::function<Reply(const QByteArray&)> default_;
  std::vector<QByteArray> written_;
};

}  // namespace pq::test
