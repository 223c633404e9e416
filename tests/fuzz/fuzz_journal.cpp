// The journal target: a measurement journal file handed over from anywhere,
// opened and read the way pqlink and the journal window do.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "harmonics/acquisition_capture.h"
#include "journal/journal.h"
#include "live/patrol_journal.h"
#include "params/params_capture.h"
#include "records/download_journal.h"
#include "report/journal_source.h"
#include "report/report_input.h"
#include "report/statistics_table.h"
#include "run_export/run_export.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/fuzz_entries.h"

namespace pq::fuzz {

namespace {

constexpr qint64 kFirst = std::numeric_limits<qint64>::min();
constexpr qint64 kLast = std::numeric_limits<qint64>::max();

// A folder of its own for the file, in memory where the system has one.
const QString& work_dir() {
  static QTemporaryDir dir(QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                               ? QStringLiteral("/dev/shm/pq-fuzz-journal-XXXXXX")
                               : QDir::tempPath() + QStringLiteral("/pq-fuzz-journal-XXXXXX"));
  static const QString path = dir.path();
  if (!dir.isValid()) {
    std::fputs("fuzz: no temporary folder\n", stderr);
    std::abort();
  }
  return path;
}

QByteArray read_all(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void clear(const QString& dir) {
  for (const QString& name : QDir(dir).entryList(QDir::Files | QDir::Hidden))
    QFile::remove(dir + QLatin1Char('/') + name);
}

// The file the user gave, set aside: the same bytes, but for the header
// SQLite rewrites when it switches the file to its write-ahead log.
bool kept_whole(const QByteArray& kept, const QByteArray& input) {
  if (kept.size() < input.size()) return false;
  return kept.mid(100, input.size() - 100) == input.mid(100);
}

// Rows of a .csv file: CR LF outside quotes (a quote inside a field is doubled).
qint64 csv_rows(const QByteArray& csv) {
  qint64 rows = 0;
  bool quoted = false;
  for (qsizetype i = 0; i < csv.size(); ++i) {
    if (csv[i] == '"')
      quoted = !quoted;
    else if (!quoted && csv[i] == '\r' && i + 1 < csv.size() && csv[i + 1] == '\n')
      ++rows;
  }
  return rows;
}

struct Counted : report::PollSource {
  explicit Counted(report::PollSource& source) : source(source) {}
  bool next(quality::PolledValues& poll) override {
    if (!source.next(poll)) return false;
    ++n;
    return true;
  }
  report::PollSource& source;
  qint64 n = 0;
};

// `sound`: the file passed its integrity check, so every read must get to its end.
void read_run(journal::Journal& j, const journal::RunSummary& r, const QString& dir, bool sound) {
  FUZZ_CHECK(r.polls >= 0 && r.gaps >= 0 && r.blocks >= 0 && r.records >= 0 && r.captures >= 0);
  qint64 good = 0, gaps = 0, last_t = kFirst;
  bool ordered = true;
  const bool whole = j.read_polls(r.id, kFirst, kLast, [&](const journal::PollRow& row) {
    (row.gap ? gaps : good) += 1;
    ordered = ordered && row.t_ms >= last_t;
    last_t = row.t_ms;
    return true;
  });
  FUZZ_CHECK(ordered || !sound);
  FUZZ_CHECK(whole || !sound);
  // A run that never ended is counted when read: every row read is in its counts.
  if (!r.end_ms && sound) FUZZ_CHECK(good <= r.polls && gaps <= r.gaps);

  // The report (pqlink journal report) reads the same polls one by one.
  {
    report::JournalPollSource source(j, r.id);
    Counted counted(source);
    const quality::PollReport report = report::gather(counted, {});
    FUZZ_CHECK(counted.n == good && source.failed() == gaps);
    FUZZ_CHECK(report.polls == good);
    FUZZ_CHECK(!report::coverage_line(report, r.utc_offset_s).isEmpty());
    FUZZ_CHECK(report::statistics_rows(report).size() == 3);
  }

  // The trend as the journal window draws it: the whole span, the last poll included.
  if (r.polls > 0) {
    const qint64 to = std::min(r.last_ms, kLast - 1) + 1;
    for (int value : {0, journal::kPollValues - 1}) {
      const auto bands = j.decimate(r.id, value, r.first_ms, to, 97);
      FUZZ_CHECK(bands.size() == 97);
    }
  }

  const std::vector<journal::Capture> captures = j.captures(r.id);
  FUZZ_CHECK(static_cast<qint64>(captures.size()) == r.captures || !sound);
  for (const journal::Capture& c : captures) {
    if (c.what != harmonics::kAcquisitionCapture) continue;
    if (const auto s = report::acquisition_snapshot(c, r.utc_offset_s))
      FUZZ_CHECK(!s->voltage.empty());
  }
  const std::vector<journal::RecordBlockRow> blocks = j.record_blocks(r.id);
  FUZZ_CHECK(static_cast<qint64>(blocks.size()) == r.blocks || !sound);
  if (r.kind == live::kPatrolRun) report::harmonics_in_span(j, r);

  // The export, streamed into a .csv: the heading and one row per poll read,
  // or, when the polls cannot all be read, no file and a message naming the
  // journal. A parameter read or a harmonics run: the rows its capture
  // documents give.
  const QString csv = dir + QStringLiteral("/run.csv");
  QString error;
  const bool written = run_export::export_run(j, r, csv, FileType::Csv, &error);
  if (r.kind == params::kParamsRun || r.kind == harmonics::kHarmonicsRun) {
    FUZZ_CHECK(written == (run_export::run_export_rows(j, r) > 0));
    if (written) FUZZ_CHECK(csv_rows(read_all(csv)) == run_export::run_export_rows(j, r));
  } else {
    FUZZ_CHECK(written == whole);
    if (written) FUZZ_CHECK(csv_rows(read_all(csv)) == 1 + good + gaps);
    if (!written) FUZZ_CHECK(error.contains(j.path()));
  }
  if (!written) FUZZ_CHECK(!error.isEmpty() && !QFileInfo::exists(csv));
  QFile::remove(csv);
}

void journal_file(const QByteArray& input) {
  const QString& dir = work_dir();
  clear(dir);
  const QString path = dir + QStringLiteral("/journal.sqlite");
  {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(input) != input.size()) std::abort();
  }

  // pqlink journal check: the file looked through and left as it is.
  QString found;
  const bool ok = journal::check_file(path, &found);
  FUZZ_CHECK(!found.isEmpty());
  FUZZ_CHECK(!ok || found == QLatin1String("ok"));
  FUZZ_CHECK(read_all(path) == input);

  QString note, error;
  std::unique_ptr<journal::Journal> j = journal::Journal::open(path, &note, &error);
  const QString aside = path + QStringLiteral(".damaged");
  if (!j) {
    // Refused: said so, naming the file, and the file is where it was or set aside.
    FUZZ_CHECK(!error.isEmpty() && error.contains(path));
    FUZZ_CHECK(kept_whole(read_all(QFileInfo::exists(path) ? path : aside), input));
    return;
  }
  if (!note.isEmpty()) {
    // Set aside with its bytes, said so naming both, and a fresh journal begun.
    FUZZ_CHECK(note.contains(path) && note.contains(aside));
    FUZZ_CHECK(kept_whole(read_all(aside), input));
    FUZZ_CHECK(j->runs().empty());
  }
  const bool sound = j->check() == QLatin1String("ok");
  for (const journal::RunSummary& r : j->runs()) read_run(*j, r, dir, sound);
  // What a records download would take up again.
  struct NoView : records::DownloadView {
    void download_begun() override {}
    void download_sized(int, records::RecordLayout) override {}
    void rows_decoded(const records::RecordBlock&) override {}
    void progress(int, int) override {}
    void download_finished(const records::DownloadSummary&) override {}
    void download_aborted() override {}
  } none;
  journal::RunKeeper keeper(j.get(), {}, [] { return QDateTime::fromMSecsSinceEpoch(0); });
  records::DownloadJournal download(keeper, none);
  if (const auto kept = download.resumable()) FUZZ_CHECK(kept->first < kept->second);
}

bool same_number(const std::optional<double>& a, const std::optional<double>& b) {
  if (a && !std::isfinite(*a)) return true;  // JSON has no infinity: not kept as a number
  return a == b;
}

// A capture's payload read the way its readers do.
void capture_payload(const QByteArray& payload) {
  journal::Capture c{0, harmonics::kAcquisitionCapture, payload};
  if (const auto s = report::acquisition_snapshot(c, 3600)) {
    FUZZ_CHECK(!s->voltage.empty());
    FUZZ_CHECK(s->time.offsetFromUtc() == 3600);
  }
  // A whole acquisition as the export reads it: the shape it promises.
  if (const auto doc = harmonics::parse_acquisition_capture(payload)) {
    FUZZ_CHECK(doc->voltage_samples.size() == doc->current_samples.size());
    FUZZ_CHECK(doc->voltage_harmonics.size() == doc->current_harmonics.size());
  }
  // A parameter read's document written again reads back the same.
  if (const auto doc = params::parse_params_capture(payload)) {
    const auto again = params::parse_params_capture(params::params_capture_json(*doc));
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(again->identity == doc->identity && again->finished == doc->finished &&
               again->failed == doc->failed && again->values.size() == doc->values.size());
    for (std::size_t i = 0; i < doc->values.size(); ++i) {
      const params::ParamsCaptureValue &a = doc->values[i], &b = again->values[i];
      FUZZ_CHECK(a.reg == b.reg && a.wire == b.wire && a.field == b.field &&
                 a.caption == b.caption && a.words == b.words && a.shown == b.shown);
      FUZZ_CHECK(same_number(a.value, b.value));
    }
  }
}

}  // namespace

void journal(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  const QByteArray rest(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
  if (data[0] & 1)
    capture_payload(rest);
  else
    journal_file(rest);
}

}  // namespace pq::fuzz
