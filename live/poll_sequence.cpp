#include "live/poll_sequence.h"

#include "link/page_lock.h"
#include "live/live_block.h"

namespace pq::live {

PollSequence::PollSequence(PollView& view, Mode mode, CycleOptions options)
    : view_(view),
      mode_(mode),
      options_(options),
      now_([] { return QDateTime::currentDateTime(); }) {}

void PollSequence::run(SequenceContext& context) {
  RequestCycle link(context.link(), options_);
  if (mode_ != Mode::PatrolTick) {
    const PageCheck check = lock_and_check_page(link);
    if (context.stop_requested()) return;  // shut-down: nothing more to say
    if (!check.confirmed) context.prompter().tell(check.message);
    if (mode_ == Mode::PatrolStart) {
      view_.patrol_armed(check.confirmed);
      return;
    }
    if (!check.confirmed) return;
  }
  poll(link);
}

void PollSequence::poll(RequestCycle& link) {
  view_.poll_status(kOperationLabel + QStringLiteral("进行中，请等待!"));
  const ReadResult block = link.TX(kFirstRegister, ValueKind::Float32, kRegisterCount);
  if (block.outcome == Outcome::Stopped) return;
  if (!block.good()) {
    view_.poll_failed(kOperationLabel + QStringLiteral("失败!"));
    return;
  }
  view_.poll_succeeded(make_poll_result(block.values, now_()));
}

}  // namespace pq::live
