/*
 * Selects page 0, then walks the plan row by row, sends each value through a request cycle gated
 * by ParamFailures and notes its fate in done_. Refused values are added to the same counter,
 * which yields the number in the closing message. A stop once the writes have begun skips that
 * message but still tells the view that the transfer is over.
 */
#include "params/write_sequence.h"

#include <QCoreApplication>

#include "params/param_failures.h"
#include "params/read_sequence.h"

namespace pq::params {

QString write_closing_message(int failed) {
  if (failed == 0) return success_message();
  return QCoreApplication::translate("pq::params", "设置参数：%1个参数失败!").arg(failed);
}

WriteSequence::WriteSequence(ViewChannel<ParamsView> view, WritePlan plan, CycleOptions options)
    : view_(view), plan_(std::move(plan)), options_(options) {
  options_.gate = nullptr;
}

void WriteSequence::run(SequenceContext& context) {
  RequestCycle plain(context.link(), options_);
  const PageSelect page = select_page_zero(plain, context);
  page_selected_ = page == PageSelect::Selected;
  if (page == PageSelect::Stopped) return;
  if (page == PageSelect::Failed) {
    finished_ = true;
    return;
  }
  const QString writing = QCoreApplication::translate("pq::params", "设置:");
  view_([writing](ParamsView& v) { v.transfer_progress(writing); });

  ParamFailures failures(context.prompter());
  CycleOptions counted = options_;
  counted.gate = &failures;
  RequestCycle link(context.link(), counted);

  // finished_ stays false on this way out, and done_ keeps the values handled before the stop; the
  // one being sent gets no entry.
  auto stopped = [&] {
    view_([](ParamsView& v) { v.transfer_over(); });
    failed_ = failures.failed();
  };

  int written_rows = 0;
  auto next = plan_.writes.cbegin();
  for (int row = 0; row < kRowCount; ++row) {
    if (plan_.selected[row]) {
      // next only moves forward, so the writes must come in ascending row order and belong to
      // selected rows. One that does not would hold back all those behind it.
      for (; next != plan_.writes.cend() && next->slot->row == row; ++next) {
        if (context.stop_requested()) return stopped();
        const ValueSlot* slot = next->slot;
        if (!next->value.ok()) {
          // Nothing to send: it counts in the closing message (once the user
          // has not already cancelled the rest), not as a line failure.
          if (!failures.cancelled()) {
            failures.value_refused();
            done_.push_back({slot, Result::Refused, next->value.refusal});
          } else {
            done_.push_back({slot, Result::Skipped, {}});
          }
          continue;
        }
        const int kind = slot->wire == WireKind::Int32 ? 1 : 2;
        // The register number is passed as two bytes: 0x0123 goes as 0x01 and 0x23.
        const bool ok = link.TX_set(kind, slot->reg >> 8, slot->reg & 0xFF, *next->value.value);
        const Outcome outcome = link.last_outcome();
        if (outcome == Outcome::Stopped) return stopped();
        done_.push_back({slot,
                         ok                            ? Result::Written
                         : outcome == Outcome::Skipped ? Result::Skipped
                                                       : Result::Failed,
                         ok ? QString() : QString::fromLatin1(outcome_name(outcome))});
      }
      ++written_rows;
    }
    // Told for unselected rows too, with the count unchanged.
    const QString text =
        QCoreApplication::translate("pq::params", "设置：已处理 %1条参数！").arg(written_rows);
    view_([text](ParamsView& v) { v.transfer_progress(text); });
  }
  failed_ = failures.failed();
  cancelled_ = failures.cancelled();
  finished_ = true;
  context.prompter().tell(write_closing_message(failed_));
  view_([](ParamsView& v) { v.transfer_over(); });
}

}  // namespace pq::params
