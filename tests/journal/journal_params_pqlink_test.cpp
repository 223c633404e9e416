// pqlink's parameter reads and harmonic acquisitions in the journal, against
// pqsim on TCP: `params read`, `params diff` and `harmonics` each keep one
// run in the default journal, --no-journal keeps none (no file at all), and
// `journal export` writes a parameter read as .xlsx, .csv and .XLS, read back
// by an independent reader and checked against the configuration file the
// same read wrote.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "harmonics/acquisition_capture.h"
#include "journal/journal.h"
#include "params/params_capture.h"
#include "sim/sim_process.h"
#include "support/program_run.h"

namespace pq::test {
namespace {

// Every row of an exported parameter read, checked by Python: the words
// decode (big-endian, as the register's kind in the configuration file) to the
// value in the row and to the value the file holds for that register.
// Prints "rows N checked M REG66 WORDS VALUE SHOWN".
const char* const kCheckExport = R"(
import sys, csv, struct
path, cfg = sys.argv[1], sys.argv[2]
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
kinds = {}
for line in open(cfg, encoding='utf-8'):
    line = line.split('#')[0].split()
    if len(line) == 3:
        kinds[int(line[0])] = (line[1], float(line[2]))
assert rows[0] == ['参数', '寄存器', '原始数据', '数值', '显示值'], rows[0]
checked = 0
mark = ''
for r in rows[1:]:
    reg, words, value = int(float(r[1])), bytes.fromhex(r[2]), float(r[3])
    kind, in_file = kinds.pop(reg)
    if kind == 'float32':
        decoded = struct.unpack('>f', words)[0]
        assert abs(decoded - value) <= 1e-6 * max(1.0, abs(value)), (reg, decoded, value)
        assert struct.unpack('>f', struct.pack('>f', in_file))[0] == decoded, (reg, in_file)
    else:
        decoded = struct.unpack('>i', words)[0]
        assert decoded == value == in_file, (reg, decoded, value, in_file)
    checked += 1
    if reg == 66:
        mark = '%s %s %s' % (r[2], value, r[4])
assert not kinds, kinds
print('rows', len(rows), 'checked', checked, 'REG66', mark)
)";

QString python_check(const QString& exported, const QString& cfg) {
  QProcess python;
  python.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral("-c"), QString::fromUtf8(kCheckExport), exported, cfg});
  if (!python.waitForFinished(60000)) return QStringLiteral("python did not end");
  return QString::fromUtf8(python.readAllStandardOutput()).trimmed() +
         QString::fromUtf8(python.readAllStandardError()).trimmed();
}

TEST(PqlinkParamsJournal, ReadsDiffsAndAcquisitionsAreKeptAndAParameterReadExports) {
  QTemporaryDir dir;
  // pqlink's default journal lives under this folder.
  const QString data_home = dir.filePath(QStringLiteral("data"));
  qputenv("XDG_DATA_HOME", QFile::encodeName(data_home));
  const QString journal_path = data_home + QStringLiteral("/pqdesk/journal.sqlite");
  sim::test::SimProcess sim;
  ASSERT_TRUE(sim.start({"--tcp", "0"}));
  const QStringList tcp = {"--tcp", QStringLiteral("127.0.0.1:%1").arg(sim.port())};
  auto pqlink = [&](const QStringList& args) {
    const ProgramRun r = run_program(QStringLiteral("pqlink"), tcp + args);
    EXPECT_EQ(r.code, 0) << args.join(' ').toStdString() << ": " << r.err.toStdString();
    return r;
  };
  const QString cfg = dir.filePath(QStringLiteral("a.cfg"));
  const QString harmonics_csv = dir.filePath(QStringLiteral("h.csv"));

  // Nothing kept without the journal: not even a file.
  pqlink({"--no-journal", "write", "66", "2", "1.5"});
  pqlink({"--no-journal", "params", "read", cfg});
  pqlink({"--no-journal", "params", "diff", cfg});
  pqlink({"--no-journal", "harmonics", "--export", harmonics_csv});
  EXPECT_FALSE(QFile::exists(journal_path));
  EXPECT_FALSE(QDir(data_home).exists());

  // A write is no read: it keeps nothing.
  pqlink({"write", "66", "2", "1.5"});
  pqlink({"params", "read", cfg});
  pqlink({"params", "diff", cfg});
  pqlink({"harmonics", "--export", harmonics_csv});
  QString note, error;
  auto journal = journal::Journal::open(journal_path, &note, &error);
  ASSERT_TRUE(journal) << error.toStdString();
  const std::vector<journal::RunSummary> runs = journal->runs();
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].kind, params::kParamsRun);
  EXPECT_EQ(runs[1].kind, params::kParamsRun);
  EXPECT_EQ(runs[2].kind, harmonics::kHarmonicsRun);
  for (const journal::RunSummary& run : runs) {
    EXPECT_TRUE(run.clean);
    EXPECT_EQ(run.line, QStringLiteral("127.0.0.1:%1").arg(sim.port()));
    EXPECT_EQ(run.baud, 0);
    EXPECT_EQ(run.address, 1);
    EXPECT_EQ(run.captures, 1);
  }
  // The read keeps the whole table; the diff the values of the file (all of
  // them: the file holds the whole table).
  for (int k : {0, 1}) {
    const auto captures = journal->captures(runs[static_cast<std::size_t>(k)].id);
    ASSERT_EQ(captures.size(), 1u);
    const auto doc = params::parse_params_capture(captures[0].payload);
    ASSERT_TRUE(doc);
    EXPECT_TRUE(doc->finished);
    EXPECT_EQ(doc->failed, 0);
    EXPECT_EQ(doc->values.size(), 69u);
    EXPECT_TRUE(doc->identity.contains(QStringLiteral("HARM50"))) << doc->identity.toStdString();
  }
  const auto acquisition = journal->captures(runs[2].id);
  ASSERT_EQ(acquisition.size(), 1u);
  EXPECT_EQ(acquisition[0].what, harmonics::kAcquisitionCapture);
  const QJsonObject whole = QJsonDocument::fromJson(acquisition[0].payload).object();
  EXPECT_EQ(whole.value("voltage_samples").toArray().size(), 1000);
  EXPECT_EQ(whole.value("current_samples").toArray().size(), 1000);
  EXPECT_EQ(whole.value("voltage_harmonics").toArray().size(), 50);
  journal.reset();

  // The read exported in each format, read back and checked against the file.
  for (const char* name : {"p.xlsx", "p.csv", "p.XLS"}) {
    const QString out = dir.filePath(QString::fromLatin1(name));
    const ProgramRun exported = run_program(
        QStringLiteral("pqlink"), {"journal", "export", QString::number(runs[0].id), out});
    ASSERT_EQ(exported.code, 0) << exported.err.toStdString();
    EXPECT_TRUE(exported.out.contains(QStringLiteral("rows 70"))) << exported.out.toStdString();
    EXPECT_EQ(python_check(out, cfg),
              QString::fromUtf8("rows 70 checked 69 REG66 3F C0 00 00 1.5 1.5"))
        << name;
  }
}

}  // namespace
}  // namespace pq::test
