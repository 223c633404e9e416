#include "harmonics/page_release.h"

#include "link/page_lock.h"

namespace pq::harmonics {

namespace {

// Lets requests through while the work is being stopped, for as long as it lives.
class StopHeldBack {
 public:
  explicit StopHeldBack(LinkCore& link) : link_(link), stop_(link.stop_flag()) {
    link_.set_stop_flag(&never_);
  }
  ~StopHeldBack() { link_.set_stop_flag(stop_); }
  StopHeldBack(const StopHeldBack&) = delete;
  StopHeldBack& operator=(const StopHeldBack&) = delete;

 private:
  LinkCore& link_;
  const std::atomic<bool>* stop_;
  const std::atomic<bool> never_{false};
};

}  // namespace

bool release_page(RequestCycle& link) {
  if (!link.link().stop_requested()) return link.lock_set(kPageWordRelease);
  // A write is one attempt, so the stop waits at most one reply timer more.
  StopHeldBack hold(link.link());
  return link.lock_set(kPageWordRelease);
}

}  // namespace pq::harmonics
