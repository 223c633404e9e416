/*
 * Runs a patrol over several instrument addresses and writes the good polls to a table file.
 * verb_bus_patrol reads the arguments with parse, opens the table through TableBusView and hands
 * that view to the patrol sequence, whose callbacks add rows and report lost addresses while
 * run_headless works. Afterwards the counts are printed and the table is finished. Results go to
 * `out`, messages and statistics to `err`.
 */
#include "pqlink/bus_patrol.h"

#include <map>
#include <memory>
#include <set>

#include "bus/bus_journal.h"
#include "bus/bus_table.h"
#include "link/link_counters.h"
#include "live/patrol_rhythm.h"
#include "live/patrol_supervision.h"
#include "platform/export/export_flow.h"
#include "platform/xls/xls_writer.h"
#include "pqlink/headless.h"
#include "pqlink/progress_line.h"
#include "pqlink/verb.h"

namespace pq {

namespace {

struct BusArguments {
  bus::BusPlan plan;
  QString path;
};

// Throws UsageError for an unknown option, a bad value or a missing option. An option with nothing
// after it fails has_value and is reported as unexpected. When an option is repeated, the last
// value counts.
BusArguments parse(const QStringList& args) {
  BusArguments a;
  // Stays -1 without --count, so the check after the loop refuses it.
  a.plan.ticks = -1;
  for (int i = 0; i < args.size(); ++i) {
    const bool has_value = i + 1 < args.size();
    bool ok = true;
    if (args[i] == QLatin1String("--addresses") && has_value) {
      const auto list = parse_address_list(args[++i]);
      ok = list.has_value();
      if (ok) a.plan.addresses = *list;
    } else if (args[i] == QLatin1String("--count") && has_value) {
      a.plan.ticks = args[++i].toInt(&ok);
      ok = ok && a.plan.ticks >= 1;
    } else if (args[i] == QLatin1String("--delay") && has_value) {
      a.plan.delay_seconds = args[++i].toDouble(&ok);
      ok = ok && a.plan.delay_seconds >= 0 && a.plan.delay_seconds <= live::kMaxPatrolDelay;
    } else if (args[i] == QLatin1String("--export") && has_value) {
      a.path = checked_export_path("patrol", args[++i]);
    } else {
      throw UsageError{QStringLiteral("patrol: unexpected %1").arg(args[i])};
    }
    // The value has been consumed by ++i, so i - 1 is the option: --count 0 gives "patrol: bad
    // value for --count".
    if (!ok) throw UsageError{QStringLiteral("patrol: bad value for %1").arg(args[i - 1])};
  }
  if (a.plan.ticks < 1 || a.path.isEmpty() || a.plan.addresses.empty())
    throw UsageError{QStringLiteral("patrol --addresses LIST --count N [--delay S] --export FILE")};
  return a;
}

// Every good poll a row of the table as it comes; what happened said on stderr.
class TableBusView : public bus::BusView {
 public:
  TableBusView(const QString& path, FileType type, QTextStream& err, ProgressLine& progress,
               int ticks)
      : err_(err), progress_(progress), ticks_(ticks) {
    // A failed create leaves stream_ null, so ask started() before running the patrol. The
    // headings are the first row, which the row limit in verb_bus_patrol counts.
    stream_ = TableStream::create(path, type, bus::bus_sheet_name(), &error);
    if (stream_) stream_->add_row(bus::bus_table_headings());
  }
  bool started() const { return stream_ != nullptr; }

  void bus_armed(const std::vector<bus::BusInstrument>& instruments) override {
    for (const bus::BusInstrument& i : instruments)
      if (!i.confirmed)
        err_ << "pqlink: address " << i.address << ": page 0 not confirmed at the start"
             << Qt::endl;
  }
  // Only the Lost state is reported, once until the address answers again: three losses in a row
  // and then a good poll give one "lost" line, one "back" line and one row.
  void instrument_failed(int address, const QDateTime&, int, bus::InstrumentState state) override {
    const bool lost = state == bus::InstrumentState::Lost;
    if (lost && !lost_.count(address))
      err_ << "pqlink: address " << address << " lost, trying again" << Qt::endl;
    if (lost) lost_.insert(address);
  }
  void instrument_polled(int address, const live::PollResult& result) override {
    if (lost_.erase(address) > 0) err_ << "pqlink: address " << address << " back" << Qt::endl;
    if (stream_) stream_->add_row(bus::bus_table_row(address, result));
  }
  void tick_done(const bus::BusTick& tick) override {
    if (tick.stretched() && !said_slow_) {
      said_slow_ = true;
      err_ << "pqlink: the line is too slow for the delay: tick " << tick.index << " took "
           << tick.took_ms << " ms of " << tick.interval_ms << ", ticks stretched" << Qt::endl;
    }
    last_tick = tick.index;
    progress_.show(QStringLiteral("ticks %1 of %2").arg(tick.index).arg(ticks_),
                   tick.index == ticks_);
  }
  void bus_ended(bool) override {}

  bool finish() { return stream_ && stream_->finish(&error); }

  QString error;
  int last_tick = 0;

 private:
  QTextStream& err_;
  ProgressLine& progress_;
  int ticks_;
  std::unique_ptr<TableStream> stream_;
  bool said_slow_ = false;
  std::set<int> lost_;
};

}  // namespace

bool names_addresses(const QStringList& args) {
  return args.contains(QStringLiteral("--addresses"));
}

// Returns 0 only when the table is in place and no poll failed. Failed polls give 1 although the
// table is written; too many rows for .xls or a table that cannot be started give 1 before the
// patrol runs.
int verb_bus_patrol(RequestCycle& link, const QStringList& args, QTextStream& out, QTextStream& err,
                    const bus::BusClock& clock, const JournalChoice& journal, bool terminal,
                    bool stats) {
  const BusArguments a = parse(args);
  const FileType type = file_type_for_path(a.path);
  // The heading plus one row per address and tick, counted in 64 bits so the product cannot
  // overflow. With 4 addresses, 16383 ticks give 65533 rows and fit an .xls; 16384 give 65537 and
  // are refused.
  const qint64 most_rows = 1 + qint64(a.plan.ticks) * qint64(a.plan.addresses.size());
  if (type == FileType::Excel97 && most_rows > kXlsMaxRows) {
    err << "pqlink: " << too_many_rows_for_xls_message(static_cast<int>(most_rows)) << Qt::endl;
    return 1;
  }
  ProgressLine progress(err, terminal);
  TableBusView view(a.path, type, err, progress, a.plan.ticks);
  if (!view.started()) {
    err << "pqlink: cannot write " << a.path << ": " << view.error << Qt::endl;
    return 1;
  }
  // The link's counters per address, from the request each frame belongs to.
  std::map<int, LinkCounters> per_address;
  LinkCore& core = link.link();
  const auto traffic = core.on_traffic;
  // The handler set before is called first, then the frame is counted under the first byte of its
  // request. quint8 keeps an address such as 200 from turning negative; a frame without a request
  // has no address and is not counted.
  core.on_traffic = [&per_address, traffic](const TrafficEvent& e) {
    if (traffic) traffic(e);
    if (!e.request.isEmpty()) per_address[quint8(e.request[0])].add(e);
  };
  VerbKeeper keeper(journal, err, clock.now);
  const auto runs = std::make_shared<bus::BusJournal>(keeper);
  // A lost line (the converter gone) is brought back as for one instrument.
  const live::PatrolSupervision supervision(
      core, {clock.elapsed_ms, clock.now},
      [&err](const LineEvent& e) { err << "pqlink: " << live::line_event_text(e) << Qt::endl; });
  bus::BusPatrolSequence patrol(ViewChannel<bus::BusView>(view), a.plan, link.options(), clock);
  patrol.set_recorder(runs);
  ConsolePrompter prompter(err);
  run_headless(link, patrol, prompter);
  progress.close();
  runs->end();
  // Put back before per_address goes, since the lambda refers to it.
  core.on_traffic = traffic;

  int failed = 0;
  for (const auto& c : patrol.counts()) {
    out << "address " << c.address << ": good " << c.good << ", failed " << c.failed << ", lost "
        << c.lost << Qt::endl;
    failed += c.failed;
  }
  if (stats) {
    err << "stats bus_ticks " << patrol.ticks() << '\n'
        << "stats bus_stretched_ticks " << patrol.stretched_ticks() << '\n';
    for (const auto& c : patrol.counts()) {
      const QString name = QStringLiteral("address_%1_").arg(c.address);
      err << "stats " << name << "good_polls " << c.good << '\n'
          << "stats " << name << "failed_polls " << c.failed << '\n'
          << "stats " << name << "lost " << c.lost << '\n';
      // An address with no counted frames gets a default entry from operator[] here.
      for (const auto& [key, value] : per_address[c.address].lines())
        err << "stats " << name << key << ' ' << value << '\n';
    }
    err.flush();
  }
  // The table is finished even when polls failed, so the good rows are kept.
  if (!view.finish()) {
    err << "pqlink: cannot write " << a.path << ": " << view.error << Qt::endl;
    return 1;
  }
  out << "ticks " << patrol.ticks() << ", written " << a.path << Qt::endl;
  if (failed > 0) {
    err << "pqlink: " << failed << " polls failed" << Qt::endl;
    return 1;
  }
  return 0;
}

}  // namespace pq
