// The parameter window's count of failed transfers. After the 5th, 11th,
// 17th... failure it asks before the next write whether to go on; a "no"
// (-1) holds back every further write of the operation.
#pragma once

#include "link/prompter.h"
#include "link/request_cycle.h"

namespace pq {

class FailCounter final : public WriteGate {
 public:
  explicit FailCounter(Prompter& prompter) : prompter_(prompter) {}

  int fail_count() const { return count_; }
  void reset() { count_ = 0; }

  bool allow_write() override;
  void read_failed() override { ++count_; }
  void write_failed() override { ++count_; }

 private:
  Prompter& prompter_;
  int count_ = 0;
};

}  // namespace pq
