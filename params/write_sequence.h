// yb_sz: select page 0 (a record download leaves the last record page locked,
// and writes would land there), write every planned value in order with
// progress texts, ask before the write after the 5th, 11th... failure, and
// close with "成功!" or the number of failed values.
#pragma once

#include "link/request_cycle.h"
#include "link/sequence.h"
#include "link/view_channel.h"
#include "params/params_view.h"
#include "params/write_plan.h"

namespace pq::params {

class WriteSequence final : public Sequence {
 public:
  enum class Result { Written, Failed, Refused, Skipped };
  struct Done {
    const ValueSlot* slot;
    Result result;
    QString why;  // refusal reason or the link's outcome
  };

  WriteSequence(ViewChannel<ParamsView> view, WritePlan plan, CycleOptions options = {});
  void run(SequenceContext& context) override;

  bool page_selected() const { return page_selected_; }
  bool finished() const { return finished_; }
  int failed() const { return failed_; }
  bool cancelled() const { return cancelled_; }
  const std::vector<Done>& done() const { return done_; }

 private:
  ViewChannel<ParamsView> view_;
  WritePlan plan_;
  CycleOptions options_;
  bool page_selected_ = false;
  bool finished_ = false;
  bool cancelled_ = false;
  int failed_ = 0;
  std::vector<Done> done_;
};

// "设置参数：N个参数失败!" or "成功!".
QString write_closing_message(int failed);

}  // namespace pq::params
