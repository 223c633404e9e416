// A scripted instrument for the request-cycle tests: each write is answered by
// the next scripted reply (or silence), and every frame written is recorded.
#pragma once

#include <deque>
#include <functional>
#include <mutex>

#include "link/codec.h"
#include "link/frame_peer.h"
#include "support/reply_frames.h"

namespace pq::test {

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
