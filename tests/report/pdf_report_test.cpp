// The PDF report read back by poppler: pdftotext for its text (title block,
// the honest label, the verdict table with the statistics' own figures, the
// harmonic chart's verdict), pdfinfo for the page count and the paper,
// pdffonts for the embedded CJK font; a folder that does not exist.
#include "report/pdf_report.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>

namespace pq::report {
namespace {

QString run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(60000) || p.exitCode() != 0) {
    ADD_FAILURE() << program.toStdString() << ": " << p.readAllStandardError().toStdString();
    return {};
  }
  return QString::fromUtf8(p.readAllStandardOutput());
}

// A day polled every 10 s with an hour missing at noon; phase A sags to 200 V
// (-9.1 %) for ten minutes in the afternoon, THDu 3-4 %.
std::vector<quality::PolledValues> a_day() {
  std::vector<quality::PolledValues> polls;
  const std::int64_t t0 = QDateTime(QDate(2026, 3, 2), QTime(0, 0)).toMSecsSinceEpoch();
  for (int i = 0; i < 8640; ++i) {
    const std::int64_t t = t0 + i * 10000LL;
    const int minute = i / 6;
    if (minute >= 720 && minute < 780) continue;  // noon: the patrol was stopped
    quality::PolledValues p;
    p.time_ms = t;
    const double wave = 3 * std::sin(i / 500.0);
    const bool sag = minute >= 900 && minute < 910;
    p.voltage = {sag ? 200.0 : 221 + wave, 219 + wave, 222 - wave};
    p.frequency = 50 + 0.03 * std::sin(i / 90.0);
    p.thd_u = 3.5 + 0.5 * std::sin(i / 300.0);
    polls.push_back(p);
  }
  return polls;
}

ReportInput input(bool with_harmonics) {
  ReportInput in;
  in.title.instrument = QStringLiteral("PD194Z-9SY 三相多功能电力仪表");
  in.title.connection = QStringLiteral("COM3，9600");
  in.title.address = 5;
  in.title.program_version = QStringLiteral("9.8.7");
  in.title.generated = QDateTime(QDate(2026, 3, 3), QTime(8, 0));
  in.options.nominal_v = 220;
  in.options.standards = quality::find_standard(quality::Judgement::kReportSet, "gb");
  if (with_harmonics) {
    HarmonicSnapshot h;
    h.time = QDateTime(QDate(2026, 3, 2), QTime(15, 30));
    h.thd_u = 3.9;
    h.voltage.assign(50, 0.3);
    h.voltage[0] = 100;
    h.voltage[2] = 2.5;
    h.voltage[4] = 4.4;  // order 5 over the 4 % of 0.38 kV
    in.harmonics = h;
  }
  return in;
}

// The text as pdftotext reads it, compatibility forms folded (NFKC): Qt names
// a CJK glyph shared with a Kangxi radical by the radical's code point (生 as
// ⽣), and full-width punctuation folds to its plain form on both sides.
QString pdf_text(const QString& path) {
  return run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")})
      .normalized(QString::NormalizationForm_KC);
}

bool shows(const QString& text, const QString& s) {
  return text.contains(s.normalized(QString::NormalizationForm_KC));
}

TEST(PdfReport, ADayOfPollsAsADocument) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("report.pdf"));
  const ReportInput in = input(true);
  ListPollSource source(a_day());
  const quality::PollReport r = gather(source, in.options);
  QString error;
  ASSERT_TRUE(write_pdf_report(path, in, r, &error)) << error.toStdString();

  const QString info = run(QStringLiteral("pdfinfo"), {path});
  EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))))
      << info.toStdString();
  EXPECT_TRUE(info.contains(QStringLiteral("(A4)"))) << info.toStdString();
  const QString fonts = run(QStringLiteral("pdffonts"), {path});
  EXPECT_TRUE(fonts.contains(QStringLiteral("NotoSansCJKsc"))) << fonts.toStdString();
  for (const QString& line : fonts.split('\n').mid(2)) {
    if (line.trimmed().isEmpty()) continue;
    EXPECT_TRUE(line.contains(QStringLiteral(" yes "))) << "embedded: " << line.toStdString();
  }

  const QString text = pdf_text(path);
  const QStringList expected = {
      QStringLiteral("电能质量统计报告"),
      QStringLiteral("PD194Z-9SY 三相多功能电力仪表"),
      QStringLiteral("COM3，9600，地址 5"),
      QStringLiteral("2026-03-02 00:00:00 至 2026-03-02 23:59:50（23小时59分50秒）"),
      QStringLiteral("8280 次轮询，间断 1 处，共 1小时10秒"),
      QStringLiteral("标称相电压 220 V"),
      QStringLiteral("pqdesk 9.8.7"),
      quality::polled_values_label(),
      QStringLiteral("电压偏差（%）"),
      QStringLiteral("频率偏差（Hz）"),
      QStringLiteral("电压总谐波畸变率（%）"),
      QStringLiteral("±7%"),
      QStringLiteral("±0.2Hz"),
      QStringLiteral("≤5%"),
      QString::number(r.voltage.count),
      QString::number(r.voltage.min, 'f', 2),
      QString::number(r.voltage.max, 'f', 2),
      QString::number(r.voltage.mean, 'f', 2),
      QString::number(r.voltage.p95, 'f', 2),
      QString::number(*r.voltage.share_within * 100, 'f', 2) + QStringLiteral("%"),
      QString::number(r.frequency.p95, 'f', 3),
      QString::number(r.thd.max, 'f', 2),
      QStringLiteral("结论：有指标超出所选标准的限值"),
      QStringLiteral("电压趋势"),
      QStringLiteral("电压偏差分布"),
      QStringLiteral("2026-03-02 15:30 召测，红线为 GB/T 14549-1993 0.38 kV 限值"),
      QStringLiteral("GB/T 14549-1993 0.38 kV：不合格，超限最多的是 5次（超出 0.40%）"),
  };
  for (const QString& s : expected) EXPECT_TRUE(shows(text, s)) << s.toStdString();
  if (qEnvironmentVariableIsSet("PQ_KEEP_REPORT"))
    QFile::copy(path, qEnvironmentVariable("PQ_KEEP_REPORT"));
  // The sag of phase A is over the -7 % edge: the voltage fails, THDu and frequency pass.
  EXPECT_EQ(r.voltage.verdict, quality::Verdict::kExceeds);
  EXPECT_EQ(r.thd.verdict, quality::Verdict::kComplies);
  // Two pages, each with its footer ("页" comes back as a radical: matched loosely).
  EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("第\\s*1\\s*\\S\\s*共\\s*2"))));
  EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("第\\s*2\\s*\\S\\s*共\\s*2"))));
  EXPECT_EQ(text.count(QStringLiteral("不合格").normalized(QString::NormalizationForm_KC)), 2)
      << "voltage row and harmonic line";
}

TEST(PdfReport, WithoutAnAcquisitionNoHarmonicChartAndNoPolls) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("empty.pdf"));
  ListPollSource none({});
  const ReportInput in = input(false);
  ASSERT_TRUE(write_pdf_report(path, in, gather(none, in.options)));
  const QString text = pdf_text(path);
  EXPECT_TRUE(shows(text, QStringLiteral("无轮询数据")));
  EXPECT_TRUE(shows(text, QStringLiteral("结论：无数据，不作判定")));
  EXPECT_TRUE(shows(text, QStringLiteral("本时段内没有谐波召测")));
  EXPECT_FALSE(shows(text, QStringLiteral("召测，红线为")));
}

TEST(PdfReport, AFolderThatDoesNotExistLeavesNothing) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("no/such/folder/report.pdf"));
  ListPollSource none({});
  QString error;
  EXPECT_FALSE(write_pdf_report(path, input(false), gather(none, {}), &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(QFile::exists(path));
}

}  // namespace
}  // namespace pq::report
