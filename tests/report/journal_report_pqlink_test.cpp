// `pqlink journal report`: the statistics of a journal's patrol run on
// stdout, the PDF read back by poppler, the table's workbook by
// openpyxl/xlrd, and bad input refused with exit 2 before anything is written.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "tests/report/journal_fill.h"

namespace pq {
namespace {

// What a finished child process leaves behind. The member order matters, because run() fills the
// struct by position: code, stdout, stderr. A code of -1 marks a process that did not exit
// normally, so a crash cannot pass for the 0 or 2 the tests expect.
struct Result {
  int code = -1;
  QString out, err;
};

// Waits for the program to end, then decodes both streams as UTF-8, which the comparisons with
// Chinese text depend on.
Result run(const QString& program, const QStringList& args,
           const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(program, args);
  // False after 60 s, and also when the program could not be started. It is EXPECT because ASSERT
  // would return without a value, and this function has to return a Result.
  EXPECT_TRUE(p.waitForFinished(60000)) << program.toStdString();
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
          QString::fromUtf8(p.readAllStandardOutput()),
          QString::fromUtf8(p.readAllStandardError())};
}

// Puts the fixed part of the command line in front, so a test's args begin at the run number.
// PQ_BIN_DIR must name the folder holding the binary; unset, the path becomes /pqlink.
Result pqlink(const QString& journal, const QStringList& args,
              const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
  return run(qEnvironmentVariable("PQ_BIN_DIR") + QStringLiteral("/pqlink"),
             QStringList{QStringLiteral("--journal"), journal, QStringLiteral("journal"),
                         QStringLiteral("report")} +
                 args,
             env);
}

// Gives a test its own journal file in its own temporary folder. No Journal is kept as a member:
// the tests reach the data only through pqlink and path_.
class JournalReportVerb : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.filePath(QStringLiteral("j.sqlite"));
    QString note, error;
    auto j = journal::Journal::open(path_, &note, &error);
    // A fatal failure in SetUp keeps the test body from running, so no test goes on with run_
    // still at 0.
    ASSERT_TRUE(j) << error.toStdString();
    run_ = test::fill_dozen(*j);
    ASSERT_GT(run_, 0);
  }
  QTemporaryDir dir_;
  QString path_;
  qint64 run_ = 0;
};

TEST_F(JournalReportVerb, PrintsTheHandCheckedTableWithItsLabelAndCoverage) {
  const Result gb =
      pqlink(path_, {QString::number(run_), QStringLiteral("--nominal"), QStringLiteral("220"),
                     QStringLiteral("--standard"), QStringLiteral("gb")});
  ASSERT_EQ(gb.code, 0) << gb.err.toStdString();
  const std::string o = gb.out.toStdString();
  EXPECT_TRUE(gb.out.contains(QStringLiteral("PA-100 #42, address 7, /dev/ttyUSB0, 9600"))) << o;
  EXPECT_TRUE(gb.out.contains(QStringLiteral("统计对象为轮询所得的值（非标准规定的10分钟聚合值）")))
      << o;
  EXPECT_TRUE(gb.out.contains(
      QStringLiteral("轮询 12 次，2026-03-01 08:00:00 至 2026-03-01 08:04:10（4分10秒），"
                     "间断 1 处共 2分30秒，失败的轮询 2 次")))
      << o;
  // count, min, max, mean, p95, share within, verdict per quantity.
  const QRegularExpression voltage(QStringLiteral(
      "电压偏差\\s+%\\s+±7%\\s+12\\s+-5.00\\s+9.09\\s+0.76\\s+9.09\\s+91.7%\\s+不合格"));
  // Only 240 V is off by more than 7 %: 20 / 220 = 9.09 %, so 11 of 12 values are within, 91.7 %.
  // The +5 and -5 cancel, leaving a mean of 9.09 / 12 = 0.76. Eleven values fall short of 95 % of
  // twelve, so p95 is the largest one.
  EXPECT_TRUE(gb.out.contains(voltage)) << o;
  const QRegularExpression frequency(QStringLiteral(
      "频率偏差\\s+Hz\\s+±0.2Hz\\s+12\\s+0.000\\s+0.100\\s+0.008\\s+0.100\\s+100.0%\\s+合格"));
  // The single 50.1 Hz poll gives a mean of 0.1 / 12 = 0.008 and stays inside the 0.2 Hz limit.
  EXPECT_TRUE(gb.out.contains(frequency)) << o;
  const QRegularExpression thd(QStringLiteral(
      "电压总谐波畸变率\\s+%\\s+\\S+\\s+12\\s+2.00\\s+3.00\\s+2.08\\s+3.00\\s+100.0%\\s+合格"));
  EXPECT_TRUE(gb.out.contains(thd)) << o;
  EXPECT_TRUE(gb.out.contains(QStringLiteral("结论：不合格"))) << o;

  // EN: +-10 % for 95 % of the values; 240 V is within, so all comply.
  const Result en =
      pqlink(path_, {QString::number(run_), QStringLiteral("--standard"), QStringLiteral("EN"),
                     QStringLiteral("--nominal"), QStringLiteral("220")});
  ASSERT_EQ(en.code, 0) << en.err.toStdString();
  // The dot does not match a newline by default, so name, share and verdict must stand on one line
  // of the table. This call also gives the standard in capitals and ahead of --nominal.
  EXPECT_TRUE(en.out.contains(QRegularExpression(QStringLiteral("电压偏差.*100.0%\\s+合格"))))
      << en.out.toStdString();
  EXPECT_TRUE(en.out.contains(QRegularExpression(QStringLiteral("频率偏差.*无限值"))))
      << en.out.toStdString();
}

TEST_F(JournalReportVerb, WritesThePdfAndTheWorkbook) {
  const QString pdf = dir_.filePath(QStringLiteral("r.pdf"));
  QStringList args{QString::number(run_),
                   QStringLiteral("--nominal"),
                   QStringLiteral("220"),
                   QStringLiteral("--standard"),
                   QStringLiteral("gb"),
                   QStringLiteral("--pdf"),
                   pdf};
  for (const char* ext : {"xlsx", "csv", "XLS"})
    args << QStringLiteral("--export") << dir_.filePath(QStringLiteral("t.") + QLatin1String(ext));
  // One --export at a time: the verb takes one of each.
  const QStringList first = args.mid(0, 9);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(QStringLiteral("QT_QPA_PLATFORM"));  // no display: pqlink goes offscreen itself
  env.remove(QStringLiteral("DISPLAY"));
  env.remove(QStringLiteral("WAYLAND_DISPLAY"));
  // The list in first ends after the t.xlsx pair, so one call has to write both the PDF and a
  // workbook.
  const Result r = pqlink(path_, first, env);
  ASSERT_EQ(r.code, 0) << r.err.toStdString();

  const Result info = run(QStringLiteral("pdfinfo"), {pdf});
  EXPECT_TRUE(info.out.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))))
      << info.out.toStdString();
  const QString text =
      run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
          .out.normalized(QString::NormalizationForm_KC);
  for (const char* s : {"PA-100 #42", "/dev/ttyUSB0", "9.09", "-5.00", "91.67%"})
    EXPECT_TRUE(text.contains(QLatin1String(s))) << s << "\n" << text.toStdString();
  // The acquisition inside the span (THDu 5 %) drives the harmonic chart.
  EXPECT_TRUE(text.contains(QStringLiteral("2026-03-01 08:01"))) << text.toStdString();
  // The span as the run saw it (+08:00), whatever the machine's zone.
  EXPECT_TRUE(text.contains(QStringLiteral("2026-03-01 08:00:00"))) << text.toStdString();

  // The first call already named t.xlsx, so the xlsx round exports to the same path again and must
  // still exit 0. XLS checks the other format and a suffix in capitals.
  for (const char* ext : {"xlsx", "XLS"}) {
    const QString book = dir_.filePath(QStringLiteral("t.") + QLatin1String(ext));
    const Result w = pqlink(path_, args.mid(0, 5) + QStringList{QStringLiteral("--export"), book});
    ASSERT_EQ(w.code, 0) << w.err.toStdString();
    const QString reader =
        QLatin1String(ext) == QLatin1String("xlsx")
            ? QStringLiteral(
                  "import openpyxl,sys\nws=openpyxl.load_workbook(sys.argv[1]).active\n"
                  "print(ws.title)\nfor r in ws.iter_rows(min_row=6,max_row=8,values_only=True): "
                  "print(r)")
            : QStringLiteral(
                  "import xlrd,sys\nws=xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                  "print(ws.name)\nfor i in range(5,8): print(tuple(ws.row_values(i)))");
    // openpyxl counts rows from 1 and xlrd from 0, so 6 to 8 and range(5, 8) are the same three
    // rows. The sheet's name is printed before them, which makes lines[1] the voltage row.
    const Result py = run(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), reader, book});
    ASSERT_EQ(py.code, 0) << py.err.toStdString();
    const QStringList lines = py.out.split('\n');
    ASSERT_GE(lines.size(), 4) << py.out.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("电能质量统计"));
    // Numbers as numbers: count 12, min -5, share 11/12.
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("('电压偏差', '%', '±7%', 12")))
        << py.out.toStdString();
    // xlrd returns numbers as floats, -5.0, where openpyxl gives a whole number as -5.
    EXPECT_TRUE(lines[1].contains(QRegularExpression(QStringLiteral(", -5(\\.0)?, "))))
        << py.out.toStdString();
    // The cell holds the fraction, not the percentage, and only its leading digits are compared,
    // so rounding at the end does not matter.
    EXPECT_TRUE(lines[1].contains(QStringLiteral("0.91666"))) << py.out.toStdString();
  }
}

// Run 999 is beyond the three runs that fill_dozen begins, while run_ + 1 exists but is the
// harmonic acquisition begun right after the patrol. A missing option and a bad value for it are
// separate cases.
TEST_F(JournalReportVerb, RefusesBadInputWithExit2AndWritesNothing) {
  const QString pdf = dir_.filePath(QStringLiteral("bad.pdf"));
  const QString id = QString::number(run_);
  const struct {
    QStringList args;
    const char* says;
  } cases[] = {
      {{QStringLiteral("999"), "--nominal", "220", "--standard", "gb", "--pdf", pdf}, "no run 999"},
      {{id, "--nominal", "abc", "--standard", "gb", "--pdf", pdf}, "--nominal"},
      {{id, "--nominal", "0", "--standard", "gb", "--pdf", pdf}, "--nominal"},
      {{id, "--nominal", "-220", "--standard", "gb", "--pdf", pdf}, "--nominal"},
      {{id, "--nominal", "220", "--standard", "iec", "--pdf", pdf}, "gb or en"},
      {{id, "--nominal", "220", "--pdf", pdf}, "--standard gb|en"},
      {{id, "--standard", "gb", "--pdf", pdf}, "--nominal V"},
      {{id, "--nominal", "220", "--standard", "gb", "--export", dir_.filePath("t.txt")}, ".csv"},
      {{"x", "--nominal", "220", "--standard", "gb"}, "RUN"},
      {{QString::number(run_ + 1), "--nominal", "220", "--standard", "gb", "--pdf", pdf},
       "not a patrol"},
  };
  for (const auto& c : cases) {
    const Result r = pqlink(path_, c.args);
    EXPECT_EQ(r.code, 2) << c.args.join(' ').toStdString();
    EXPECT_TRUE(r.err.contains(QLatin1String(c.says))) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    // The cases share this path, so a PDF left by one would fail the later ones too.
    EXPECT_FALSE(QFile::exists(pdf));
  }
}

}  // namespace
}  // namespace pq
