// pqlink records end to end: the virtual instrument as a program on a
// pseudo-terminal and over TCP, the exported list read back by xlrd and
// openpyxl.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>

#include "sim/sim_process.h"
#include "support/program_run.h"

namespace {

using Result = pq::test::ProgramRun;

Result pqlink(const QStringList& args) {
  return pq::test::run_program(QStringLiteral("pqlink"), args, 240000);
}

// The first sheet as {name, rows: [[cell or null, ...]]}, read by Python.
QJsonObject read_back(const QString& path) {
  // The suffix is lower-cased before the choice, so "records.XLS" goes to xlrd and "records.xlsx"
  // to openpyxl. A cell type of 0 in xlrd is an empty cell; turning it into None, as openpyxl does
  // by itself, makes a blank cell JSON null from either reader, distinct from 0 and from text.
  const char* script =
      "import json,sys\n"
      "p=sys.argv[1]\n"
      "if p.lower().endswith('.xls'):\n"
      "  import xlrd\n"
      "  s=xlrd.open_workbook(p).sheet_by_index(0)\n"
      "  rows=[[(c.value if c.ctype!=0 else None) for c in s.row(r)] for r in range(s.nrows)]\n"
      "  name=s.name\n"
      "else:\n"
      "  import openpyxl\n"
      "  s=openpyxl.load_workbook(p,read_only=True).worksheets[0]\n"
      "  rows=[list(r) for r in s.iter_rows(values_only=True)]\n"
      "  name=s.title\n"
      "print(json.dumps({'name':name,'rows':rows}))\n";
  QProcess reader;
  reader.start("/usr/bin/python3", {"-c", script, path});
  reader.waitForFinished(120000);
  // When Python fails or runs out of time the output does not parse and an empty object comes
  // back, so the callers' row-count assertions are what report it.
  return QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
}

class PqlinkRecords : public ::testing::TestWithParam<bool> {
 protected:
  bool tcp() const { return GetParam(); }
  // Starts the instrument with a log and returns pqlink's line options.
  QStringList start(const QStringList& log) {
    // Port 0 lets the system pick a free port, which is why the address is built from sim.port()
    // only after the start. A failed start gives an empty list, which each test must assert on
    // before using it.
    const QStringList serve = tcp() ? QStringList{"--tcp", "0"} : QStringList{"--pty"};
    if (!sim.start(serve + log)) return {};
    return tcp() ? QStringList{"--tcp", QString("127.0.0.1:%1").arg(sim.port())}
                 : QStringList{"--serial", sim.first_line()};
  }
  pq::sim::test::SimProcess sim;
  QTemporaryDir dir;
};

// 300 large records need two pages: 239 fit on the first and the other 61 come from the second.
TEST_P(PqlinkRecords, ExportsEveryLargeRecordAsTheWindowsList) {
  const QStringList line =
      start({"--records", "300", "--layout", "large", "--bad-record", "2,300"});
  ASSERT_FALSE(line.isEmpty());
  const QString path = dir.filePath("records.xlsx");
  const Result r = pqlink(line + QStringList{"records", "--export", path});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  // Standard output carries just the result line; the messages meant for the user are looked for
  // on standard error.
  EXPECT_EQ(r.out.trimmed(), "records 300, written " + path);
  EXPECT_TRUE(r.err.contains("召测数据：300,耗时:")) << r.err.toStdString();
  EXPECT_FALSE(r.err.contains("records 300 of 300"));  // no progress line off a terminal

  const QJsonObject book = read_back(path);
  EXPECT_EQ(book["name"].toString(), "记录");
  const QJsonArray rows = book["rows"].toArray();
  ASSERT_EQ(rows.size(), 300);
  for (int r = 0; r < 300; ++r) {
    const QJsonArray row = rows[r].toArray();
    ASSERT_EQ(row.size(), 137) << r;
    // --bad-record counts from 1 and r from 0, so records 2 and 300 are rows 1 and 299.
    const bool bad = r == 1 || r == 299;
    EXPECT_EQ(row[0].toString(), bad ? "?" : "") << r;
    for (int c = 1; c < 137; ++c) {
      ASSERT_TRUE(row[c].isDouble()) << r << "," << c;
      const double v = row[c].toDouble();
      // The allowance grows with the value because a decimal fraction is inexact in binary. For
      // 1.2345 the product 1234.5 lies 0.5 from a whole number against about 0.0012 allowed, so a
      // fourth decimal fails.
      EXPECT_NEAR(v * 1000, std::round(v * 1000), 1e-6 * std::max(1.0, std::fabs(v * 1000)))
          << "three decimals at most: " << r << "," << c;
    }
    // Index 0 is the mark, so field f sits at index f + 1: 27 and 136 hold fields 26 and 135, the
    // two integers of a large record.
    EXPECT_GT(row[1].toDouble(), 150);                                  // a voltage
    EXPECT_TRUE(row[27].toDouble() == 0 || row[27].toDouble() == 1);    // standard code
    EXPECT_TRUE(row[136].toDouble() >= 0 && row[136].toDouble() <= 3);  // mode code
  }
}

TEST_P(PqlinkRecords, ASmallLogAsXlsAndCsvAndTheEstimateOnlyOnASerialLine) {
  // 3000 records of 112 bytes at 9600 baud: about 350 s on the wire.
  const QStringList line = start({"--records", "3000"});
  ASSERT_FALSE(line.isEmpty());
  const QString xls = dir.filePath("records.XLS");
  const Result r = pqlink(line + QStringList{"records", "--export", xls});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  // 3000 x 112 bytes at ten bits each is 3,360,000 bits, 350 s at 9600 baud or 5.83 minutes. TCP
  // has no line speed to estimate from, so the question must be absent there.
  EXPECT_EQ(r.err.contains(QStringLiteral("通讯将耗时：约5.83分钟,确定吗？")), !tcp())
      << r.err.toStdString();

  const QJsonArray rows = read_back(xls)["rows"].toArray();
  ASSERT_EQ(rows.size(), 3000);
  const QJsonArray last = rows[2999].toArray();
  ASSERT_EQ(last.size(), 137);
  EXPECT_TRUE(last[1].isDouble());
  EXPECT_TRUE(last[26].isDouble());
  // A small record's integer field 26 goes to the last column, leaving a gap after fields 0 to 25
  // at indexes 1 to 26.
  for (int c = 27; c < 136; ++c) EXPECT_TRUE(last[c].isNull()) << c;  // not the small layout's
  EXPECT_TRUE(last[136].isDouble());

  const QString csv = dir.filePath("records.csv");
  ASSERT_EQ(pqlink(line + QStringList{"records", "--export", csv}).code, 0);
  QFile file(csv);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // Trimming drops the final line end, which would otherwise split off an empty extra line; the
  // CSV has one line per record and no heading.
  const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
  EXPECT_EQ(lines.size(), 3000);
}

INSTANTIATE_TEST_SUITE_P(Lines, PqlinkRecords, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Tcp" : "Pty"; });

// Without --timeout, records waits 3000 ms for each reply, as the records
// window does: replies 1.5 s late still make a download; told 1000 ms, the
// first late reply fails it.
TEST(PqlinkRecordsTimer, ThreeSecondsUnlessToldOtherwise) {
  pq::sim::test::SimProcess sim;
  ASSERT_TRUE(sim.start({"--tcp", "0", "--records", "1", "--delay", "1500"}));
  const QStringList line = {"--tcp", QString("127.0.0.1:%1").arg(sim.port())};
  QTemporaryDir dir;
  const QString csv = dir.filePath("records.csv");

  // This run comes first because both write to the same path: after the successful one, the file's
  // absence could not be checked.
  const Result told = pqlink(line + QStringList{"--timeout", "1000", "records", "--export", csv});
  EXPECT_EQ(told.code, 1) << told.err.toStdString();
  EXPECT_FALSE(QFile::exists(csv));

  const Result r = pqlink(line + QStringList{"records", "--export", csv});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_EQ(r.out.trimmed(), "records 1, written " + csv);
}

TEST(PqlinkRecordsRefusals, TooManyRowsForXlsAndBadArguments) {
  pq::sim::test::SimProcess sim;
  ASSERT_TRUE(sim.start({"--tcp", "0", "--records", "70000"}));
  const QStringList line = {"--tcp", QString("127.0.0.1:%1").arg(sim.port())};
  QTemporaryDir dir;
  const QString xls = dir.filePath("big.XLS");
  // The trace puts the frames on standard error, which lets the test see what was asked of the
  // instrument.
  const Result r = pqlink(line + QStringList{"--trace", "records", "--export", xls});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.err.contains(QStringLiteral("共70000行，超过Excel 97-2003")))
      << r.err.toStdString();
  // These bytes ask unit 1 for 1680 registers (0x0690) from register 6, the first block of a small
  // log. The row limit is thus checked once the header has given the count.
  EXPECT_FALSE(r.err.contains("01 03 00 06 06 90")) << "no block was read";
  EXPECT_FALSE(QFile::exists(xls));

  // A missing --export, an unsupported suffix, a negative retry count and a stray word all give
  // exit code 2, apart from the 1 of a download or export that fails.
  for (const QStringList& args :
       {QStringList{"records"}, QStringList{"records", "--export", "x.vts"},
        QStringList{"records", "--export", "x.csv", "--retries", "-1"},
        QStringList{"records", "--export", "x.csv", "extra"}}) {
    const Result bad = pqlink(line + args);
    EXPECT_EQ(bad.code, 2) << args.join(' ').toStdString();
    EXPECT_FALSE(bad.err.contains(">>"));
  }
}

}  // namespace
