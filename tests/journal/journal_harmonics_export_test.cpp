// A harmonics run of the journal exported: pqlink acquires against pqsim on
// TCP (keeping the acquisition in a journal and writing the harmonic table as
// the window does), then `journal export` writes the run as .xlsx, .csv and
// .XLS. An independent reader checks each file against pqlink's own table
// and against the acquisition as the journal's database holds it; a run with
// damaged acquisitions between good ones says so and writes the others.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "harmonics/acquisition_capture.h"
#include "journal/journal.h"
#include "sim/sim_process.h"
#include "support/program_run.h"

namespace pq::test {
namespace {

// Walks the exported run acquisition by acquisition as the database lists
// them: a time row equal to the kept time; a damaged one a single row; a good
// one the harmonic table equal cell for cell to pqlink's export of it, then
// 1000 rows of numbers equal to the kept samples (to a float's precision),
// which round to the samples' cells of that table. Prints "good G damaged D
// rows N".
const char* const kCheckExport = R"(
import sys, csv, json, sqlite3, datetime
path, reference, journal, run = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
def rows_of(path):
    if path.endswith('.xlsx'):
        import openpyxl
        rows = [list(r) for r in openpyxl.load_workbook(path, read_only=True).active.iter_rows(values_only=True)]
    elif path.endswith('.XLS'):
        import xlrd
        s = xlrd.open_workbook(path).sheet_by_index(0)
        rows = [s.row_values(i) for i in range(s.nrows)]
    else:
        with open(path, encoding='utf-8-sig', newline='') as f:
            rows = [r for r in csv.reader(f)]
    out = []
    for r in rows:
        r = ['' if c is None else c for c in r]
        while r and r[-1] == '':
            r.pop()
        out.append(r)
    return out
ref = rows_of(reference)
while ref and not ref[-1]:
    ref.pop()
assert len(ref) == 356 and ref[0] == ['1~~50次谐波数据 %   '], (len(ref), ref[0])
db = sqlite3.connect(journal)
offset = db.execute('SELECT utc_offset_s FROM runs WHERE id=?', (run,)).fetchone()[0]
kept = db.execute("SELECT t, payload FROM captures WHERE run=? AND what='acquisition' ORDER BY id",
                  (run,)).fetchall()
rows = rows_of(path)
i = good = damaged = 0
def close(a, b):
    return abs(a - b) <= 2.5e-7 * max(1.0, abs(b))  # a float
for k, (t, payload) in enumerate(kept):
    if k:
        assert rows[i] == [], rows[i]
        i += 1
    tz = datetime.timezone(datetime.timedelta(seconds=offset))
    when = datetime.datetime.fromtimestamp(t / 1000, tz).strftime('%Y-%m-%d %H:%M:%S.%f')[:-3]
    assert rows[i] == ['采集时间', when], (rows[i], when)
    i += 1
    try:
        d = json.loads(payload)
        whole = all(len(d[key]) == n for key, n in
                    (('summary', 6), ('voltage_harmonics', 50), ('current_harmonics', 50),
                     ('voltage_samples', 1000), ('current_samples', 1000)))
    except ValueError:
        whole = False
    if not whole:
        assert rows[i] == ['谐波数据已损坏，无法导出！'], rows[i]
        i += 1
        damaged += 1
        continue
    for n, r in enumerate(ref):
        assert rows[i + n] == r, (n + 1, rows[i + n], r)
    i += len(ref)
    assert rows[i] == ['序号', '电压', '电流'], rows[i]
    i += 1
    for n in range(1000):
        r = rows[i + n]
        assert float(r[0]) == n + 1, r
        for channel, key in ((0, 'voltage_samples'), (1, 'current_samples')):
            value = float(r[1 + channel])
            assert close(value, d[key][n]), (n, channel, value, d[key][n])
            cell = ref[n // 3 + 22][n % 3 + 1 + 3 * channel]
            number, shown = cell.split(':')
            assert int(number) == n + 1 and abs(float(shown) - value) <= 0.0051, (cell, value)
    i += 1000
    good += 1
assert i == len(rows), (i, len(rows))
print('good', good, 'damaged', damaged, 'rows', len(rows))
)";

QString python_check(const QString& exported, const QString& reference, const QString& journal,
                     qint64 run) {
  QProcess python;
  python.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral("-c"), QString::fromUtf8(kCheckExport), exported, reference, journal,
                QString::number(run)});
  if (!python.waitForFinished(60000)) return QStringLiteral("python did not end");
  return QString::fromUtf8(python.readAllStandardOutput()).trimmed() +
         QString::fromUtf8(python.readAllStandardError()).trimmed();
}

TEST(JournalHarmonicsExport,
     AnAcquisitionExportsAsTheHarmonicsTableAndItsWaveformsDamagedOnesSaySo) {
  QTemporaryDir dir;
  const QString journal_path = dir.filePath(QStringLiteral("j.sqlite"));
  const QString reference = dir.filePath(QStringLiteral("window.xlsx"));
  sim::test::SimProcess sim;
  ASSERT_TRUE(sim.start({"--tcp", "0"}));
  const ProgramRun acquired = run_program(
      QStringLiteral("pqlink"), {"--tcp", QStringLiteral("127.0.0.1:%1").arg(sim.port()),
                                 "--journal", journal_path, "harmonics", "--export", reference});
  ASSERT_EQ(acquired.code, 0) << acquired.err.toStdString();

  // A second run: a cut-short document and one of the wrong shape around a
  // copy of the good acquisition.
  qint64 mixed = 0, acquisition = 0;
  {
    QString note, error;
    auto journal = journal::Journal::open(journal_path, &note, &error);
    ASSERT_TRUE(journal) << error.toStdString();
    const std::vector<journal::RunSummary> runs = journal->runs();
    ASSERT_EQ(runs.size(), 1u);
    acquisition = runs[0].id;
    const auto kept = journal->captures(acquisition);
    ASSERT_EQ(kept.size(), 1u);
    ASSERT_TRUE(harmonics::parse_acquisition_capture(kept[0].payload));
    QJsonObject whole = QJsonDocument::fromJson(kept[0].payload).object();
    QJsonArray samples = whole.value(QStringLiteral("current_samples")).toArray();
    samples.removeLast();
    whole[QStringLiteral("current_samples")] = samples;
    const QByteArray short_samples = QJsonDocument(whole).toJson(QJsonDocument::Compact);
    ASSERT_FALSE(harmonics::parse_acquisition_capture(short_samples));
    const QByteArray cut_short = kept[0].payload.left(kept[0].payload.size() / 2);
    ASSERT_FALSE(harmonics::parse_acquisition_capture(cut_short));

    journal::RunStart start;
    start.kind = harmonics::kHarmonicsRun;
    start.start = QDateTime::currentDateTime();
    mixed = journal->begin_run(start);
    ASSERT_GT(mixed, 0);
    QDateTime t = QDateTime::currentDateTime();
    for (const QByteArray& payload : {cut_short, kept[0].payload, short_samples}) {
      t = t.addMSecs(1234);
      ASSERT_TRUE(journal->append_capture(mixed, t, harmonics::kAcquisitionCapture, payload));
    }
    journal->end_run(mixed, true, t);
  }

  struct Case {
    qint64 run;
    const char* file;
    const char* expected;
  };
  const Case cases[] = {
      {acquisition, "a.xlsx", "good 1 damaged 0 rows 1358"},
      {acquisition, "a.csv", "good 1 damaged 0 rows 1358"},
      {acquisition, "a.XLS", "good 1 damaged 0 rows 1358"},
      {mixed, "m.csv", "good 1 damaged 2 rows 1364"},
      {mixed, "m.xlsx", "good 1 damaged 2 rows 1364"},
  };
  for (const Case& c : cases) {
    const QString out = dir.filePath(QString::fromLatin1(c.file));
    const ProgramRun exported =
        run_program(QStringLiteral("pqlink"),
                    {"--journal", journal_path, "journal", "export", QString::number(c.run), out});
    ASSERT_EQ(exported.code, 0) << c.file << ": " << exported.err.toStdString();
    const QString rows = QString::fromLatin1(c.expected).section(' ', -2);
    EXPECT_TRUE(exported.out.contains(rows + QStringLiteral(", written")))
        << c.file << ": " << exported.out.toStdString();
    EXPECT_EQ(python_check(out, reference, journal_path, c.run).toStdString(),
              std::string(c.expected))
        << c.file;
  }
}

}  // namespace
}  // namespace pq::test
