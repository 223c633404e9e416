/*
 * Turns the command's options into a search plan and runs the search headless, printing hits on
 * stdout and progress on stderr. The plan is complete before the sequence is built, so a bad
 * option throws with nothing sent. While the search runs it calls back into the view, which draws
 * progress and prints each hit at once. The exit code comes from the sequence's own list of hits,
 * not from what the view printed.
 */
#include "pqlink/scan_verb.h"

#include "pqlink/headless.h"
#include "pqlink/progress_line.h"
#include "pqlink/verb.h"
#include "search/search_sequence.h"

namespace pq {

namespace {

// An option left out keeps the plan's default, and a repeated one is parsed again into the same
// field. An option that needs a value but stands last fails its has_value test and ends as
// "unexpected".
search::SearchPlan parse(const QStringList& args) {
  search::SearchPlan plan;
  for (int i = 0; i < args.size(); ++i) {
    const bool has_value = i + 1 < args.size();
    if (args[i] == QLatin1String("--addresses") && has_value) {
      if (!search::parse_address_range(args[++i], &plan.first_address, &plan.last_address))
        throw UsageError{QStringLiteral("scan: --addresses wants A-B within 1-247")};
    } else if (args[i] == QLatin1String("--bauds") && has_value) {
      if (!search::parse_baud_list(args[++i], &plan.bauds))
        throw UsageError{QStringLiteral("scan: --bauds wants a list such as 9600,19200")};
    } else if (args[i] == QLatin1String("--margin") && has_value) {
      plan.margin_ms = parse_in_range(args[++i], "--margin", 0, 10000);
    } else if (args[i] == QLatin1String("--first")) {
      plan.stop_at_first = true;
    } else {
      throw UsageError{QStringLiteral("scan: unexpected %1").arg(args[i])};
    }
  }
  return plan;
}

// Prints each instrument as it is found and keeps the progress line.
class ConsoleSearchView : public search::SearchView {
 public:
  // Behind a Modbus TCP gateway the addresses are unit ids and no baud rate applies.
  ConsoleSearchView(QTextStream& out, QTextStream& err, bool progress, bool units)
      : out_(out), line_(err, progress), units_(units) {}
  void search_progress(int done, int total, int address, int baud) override {
    // The first step is forced out; later ones wait for the redraw interval. The trailing space
    // wipes one leftover character, as when 19200 baud gives way to 9600.
    line_.show(QStringLiteral("scan %1 of %2: %3 ").arg(done).arg(total).arg(where(address, baud)),
               done <= 0);
  }
  void instrument_found(const search::SearchHit& hit) override {
    // Ended first so that the hit starts on a line of its own when both streams share a terminal;
    // the next progress call draws a new line.
    line_.close();
    out_ << where(hit.address, hit.baud) << ": " << hit.identity << Qt::endl;
  }
  void search_ended(int, int, bool) override { line_.close(); }

 private:
  QString where(int address, int baud) const {
    if (units_) return QStringLiteral("unit %1").arg(address);
    return QStringLiteral("address %1, %2 baud").arg(address).arg(baud);
  }

  QTextStream& out_;
  ProgressLine line_;
  bool units_;
};

}  // namespace

int verb_scan(RequestCycle& link, const QStringList& args, QTextStream& out, QTextStream& err,
              bool show_progress) {
  const search::SearchPlan plan = parse(args);
  ConsoleSearchView view(out, err, show_progress, link.link().framing() == Framing::Mbap);
  ConsolePrompter prompter(err);  // "未找到仪表！", or why the line could not be used
  search::SearchSequence scan(ViewChannel<search::SearchView>(view), plan);
  run_headless(link, scan, prompter);
  return scan.hits().empty() ? 1 : 0;
}

}  // namespace pq
