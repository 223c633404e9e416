// The failure count of one parameter read or write. The question after the
// 5th, 11th... line failure and the cancel mark come from the link's
// FailCounter; this keeps the real number of failures beside it, so that the
// closing message after a Cancel reports them rather than the mark. A value
// refused before sending (empty, not a number, out of range) is a failure of
// the closing count but not of the line: it never brings the question.
#pragma once

#include "link/fail_counter.h"

namespace pq::params {

class ParamFailures final : public WriteGate {
 public:
  explicit ParamFailures(Prompter& prompter) : counter_(prompter) {}

  bool allow_write() override { return counter_.allow_write(); }
  void read_failed() override {
    ++failed_;
    counter_.read_failed();
  }
  void write_failed() override {
    ++failed_;
    counter_.write_failed();
  }

  void value_refused() { ++failed_; }

  int failed() const { return failed_; }
  bool cancelled() const { return counter_.fail_count() == -1; }

 private:
  FailCounter counter_;
  int failed_ = 0;
};

}  // namespace pq::params
