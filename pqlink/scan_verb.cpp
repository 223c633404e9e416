#include "pqlink/scan_verb.h"

#include <QElapsedTimer>

#include "pqlink/headless.h"
#include "pqlink/verb.h"
#include "search/search_sequence.h"

namespace pq {

namespace {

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
  ConsoleSearchView(QTextStream& out, QTextStream& err, bool progress)
      : out_(out), err_(err), progress_(progress) {
    shown_.start();
  }
  void search_progress(int done, int total, int address, int baud) override {
    if (!progress_ || (done > 0 && shown_.elapsed() < 200)) return;
    shown_.restart();
    err_ << "\rscan " << done << " of " << total << ": address " << address << ", " << baud
         << " baud " << Qt::flush;
    line_open_ = true;
  }
  void instrument_found(const search::SearchHit& hit) override {
    close_line();
    out_ << "address " << hit.address << ", " << hit.baud << " baud: " << hit.identity << Qt::endl;
  }
  void search_ended(int, int, bool) override { close_line(); }

 private:
  void close_line() {
    if (!line_open_) return;
    err_ << Qt::endl;
    line_open_ = false;
  }
  QTextStream& out_;
  QTextStream& err_;
  bool progress_;
  bool line_open_ = false;
  QElapsedTimer shown_;
};

}  // namespace

int verb_scan(RequestCycle& link, const QStringList& args, QTextStream& out, QTextStream& err,
              bool show_progress) {
  const search::SearchPlan plan = parse(args);
  ConsoleSearchView view(out, err, show_progress);
  ConsolePrompter prompter(err);  // "未找到仪表！", or why the line could not be used
  search::SearchSequence scan(ViewChannel<search::SearchView>(view), plan);
  run_headless(link, scan, prompter);
  return scan.hits().empty() ? 1 : 0;
}

}  // namespace pq
