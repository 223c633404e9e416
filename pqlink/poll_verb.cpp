// pqlink poll: the main window's poll (page-0 lock and check, then the live
// block), printing the eleven live values instead of showing them.
#include "live/live_block.h"
#include "live/poll_result.h"
#include "live/poll_sequence.h"
#include "pqlink/headless.h"
#include "pqlink/verb.h"

namespace pq {

namespace {

// The window's poll, printing the eleven live values instead of showing them.
class PrintingPollView : public live::PollView {
 public:
  explicit PrintingPollView(QTextStream& out) : out_(out) {}
  void poll_status(const QString&) override {}
  void poll_failed(const QString&) override {}
  void poll_succeeded(const live::PollResult& result) override {
    for (std::size_t k = 0; k < live::kLiveValues.size(); ++k)
      out_ << live::value_label(live::kLiveValues[k]) << ' ' << result.live_cells[k].text << '\n';
    out_.flush();
  }

 private:
  QTextStream& out_;
};

}  // namespace

int verb_poll(VerbCall& call) {
  RequestCycle& link = *call.link;
  const QStringList& args = call.args;
  QTextStream& out = call.out;
  QTextStream& err = call.err;
  if (args.size() != 0) throw UsageError(QStringLiteral("poll takes no arguments"));
  PrintingPollView view(out);
  live::PollSequence poll(ViewChannel<live::PollView>(view), live::PollSequence::Mode::SinglePoll,
                          link.options());
  ConsolePrompter prompter(err);  // prints the page check's message
  run_headless(link, poll, prompter);
  switch (poll.result()) {
    case live::PollSequence::Result::Polled:
      return 0;
    case live::PollSequence::Result::ReadFailed:
      err << "pqlink: poll failed: "
          << failure_text(poll.read_outcome(), poll.exception_code(), poll.link_error())
          << Qt::endl;
      return 1;
    default:
      if (!poll.link_error().isEmpty()) err << "pqlink: (" << poll.link_error() << ")" << Qt::endl;
      return 1;
  }
}

}  // namespace pq
