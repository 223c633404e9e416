// yb_call: select page 0, read the identity line, read every selected row's
// values with progress texts, and close with
// "成功!" or the number of failed values.
#pragma once

#include <QStringList>

#include "link/request_cycle.h"
#include "link/sequence.h"
#include "link/view_channel.h"
#include "params/params_view.h"
#include "params/presets.h"

namespace pq::params {

// "锁定0页数据失败！" and "成功!" in the installed language.
QString page_select_failed_message();
QString success_message();

class ReadSequence final : public Sequence {
 public:
  ReadSequence(ViewChannel<ParamsView> view, Selection selected, CycleOptions options = {});
  void run(SequenceContext& context) override;

  // After run(): whether page 0 was selected, and the number of failed values.
  bool page_selected() const { return page_selected_; }
  int failed() const { return failed_; }
  bool finished() const { return finished_; }  // not stopped half-way

 private:
  ViewChannel<ParamsView> view_;
  Selection selected_;
  CycleOptions options_;
  bool page_selected_ = false;
  bool finished_ = false;
  int failed_ = 0;
};

// "召测参数：N个参数失败!" or "成功!".
QString read_closing_message(int failed);

// The start of a parameter read or write: page 0 selected (a record download
// leaves the last record page locked), "锁定0页数据失败！" told when it fails.
enum class PageSelect { Selected, Failed, Stopped };
PageSelect select_page_zero(RequestCycle& plain, SequenceContext& context);

}  // namespace pq::params
