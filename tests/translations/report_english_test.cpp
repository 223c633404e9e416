// Under English the power-quality report speaks English: the PDF of a
// journal's patrol run (made in this process as the journal window makes it,
// and by `pqlink --lang en journal report`) read back by poppler holds no
// Chinese character and has the English headings and verdicts; the interval
// export's headings follow; the quality and journal texts other windows
// show (event kinds, verdicts, flags, standards, journal errors) are English.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>

#include "harmonics/acquisition_capture.h"
#include "journal/journal.h"
#include "live/patrol_journal.h"
#include "quality/judgement_text.h"
#include "quality/run_assessment.h"
#include "quality/standards.h"
#include "quality/statistics_text.h"
#include "report/assessment_tables.h"
#include "report/journal_assessment.h"
#include "report/journal_source.h"
#include "report/pdf_report.h"
#include "report/report_time.h"
#include "report/statistics_table.h"
#include "support/program_run.h"
#include "translations/language.h"

namespace pq::test {
namespace {

// Covers the block from the CJK radicals through kana and the ideographs, the compatibility
// ideographs, and the full-width forms. Full-width punctuation such as a colon at U+FF1A therefore
// counts as well as characters.
const QRegularExpression kCjk(
    QStringLiteral("[\\x{2e80}-\\x{9fff}\\x{f900}-\\x{faff}\\x{ff00}-\\x{ffef}]"));

// Returns whole lines rather than single characters, so that a failure shows where in the report
// the text stands.
QStringList cjk_lines(const QString& text) {
  QStringList found;
  for (const QString& line : text.split(QLatin1Char('\n')))
    if (line.contains(kCjk)) found << line;
  return found;
}

// One poll's values: voltage in slot 0, frequency in slot 7 and voltage THD in slot 17, with the
// rest held at 1.0. The slots must agree with the journal's order of poll values.
std::vector<double> block(double u, double f, double thd) {
  std::vector<double> v(journal::kPollValues, 1.0);
  v[0] = u;
  v[7] = f;
  v[17] = thd;
  return v;
}

QByteArray tables(int k) {
  QJsonArray summary{2.0, 220.0, 220.0, 0.0, 10.0, 5.0, 5.0, 0.0};
  QJsonArray voltage, current;
  // Order 1 goes to index 0. The fundamental is 100, so the other orders read as percentages of
  // it, with the fifth standing out.
  for (int order = 1; order <= 50; ++order) {
    voltage.append(order == 1 ? 100.0 : order == 5 ? 4.0 + 0.5 * (k % 3) : 0.2);
    current.append(order == 1 ? 100.0 : 1.0);
  }
  return QJsonDocument(QJsonObject{{"summary", summary},
                                   {"voltage_harmonics", voltage},
                                   {"current_harmonics", current}})
      .toJson(QJsonDocument::Compact);
}

// A patrol of 2 h 20 min at 10 s: an under-voltage, an interruption, a failed
// poll, a THDu over the limits for ten minutes, harmonic tables every ten
// minutes and a whole acquisition inside the span. Returns the patrol run.
qint64 fill(journal::Journal& j) {
  // A fixed offset of eight hours makes the start the same instant on any machine, whatever its
  // time zone.
  const QDateTime start(QDate(2026, 3, 1), QTime(8, 0), Qt::OffsetFromUTC, 8 * 3600);
  journal::RunStart s{live::kPatrolRun,
                      start,
                      3,
                      QStringLiteral("/dev/ttyUSB0"),
                      9600,
                      QStringLiteral("PA-100 #7"),
                      QStringLiteral("pqdesk 0.1")};
  const qint64 run = j.begin_run(s);
  EXPECT_GT(run, 0);
  // 840 polls 10 s apart: the last, i = 839, falls 8390 s after the start, at 10:19:50. That is
  // the end, and the 2 h 19 min 50 s, which expected_words looks for.
  for (int i = 0; i < 840; ++i) {
    const QDateTime at = start.addSecs(10 * i);
    // The failed poll, at 09:40:00, is stored as a gap in place of values, so this step must not
    // go on to append_poll.
    if (i == 600) {
      EXPECT_TRUE(j.append_gap(run, at));
      continue;
    }
    // Swings between 219 and 223 V, close to the nominal 220 V, so that only the two stretches
    // below become events.
    double u = 221 + 2 * std::sin(i / 40.0);
    // Six polls from 08:50:00 at 190 V, which is 13.6% below the nominal voltage.
    if (i >= 300 && i < 306) u = 190;  // under-voltage
    // Three polls from 09:23:20 with no voltage at all.
    if (i >= 500 && i < 503) u = 0;    // an interruption
    // The frequency stays within 0.04 Hz of 50. THD is 2.5, and 9.5 for the 60 polls from i = 700,
    // which make the ten minutes from 09:56:40.
    EXPECT_TRUE(j.append_poll(
        run, at, block(u, 50 + 0.04 * std::sin(i / 9.0), 2.5 + (i >= 700 && i < 760 ? 7.0 : 0.0))));
    // Sixty polls make ten minutes, so a table is stored at i = 30, 90 and so on up to 810,
    // fourteen in all. The remainder of 30 keeps clear of the gap at i = 600, and the extra 500 ms
    // sets the capture's time apart from its poll's.
    if (i % 60 == 30) {
      EXPECT_TRUE(j.append_capture(run, at.addMSecs(500), harmonics::kTablesCapture, tables(i)));
    }
  }
  j.end_run(run, true, start.addSecs(8400));
  // The start record is reused with another kind and time: a second run from 08:16:40 to 08:16:46,
  // inside the patrol's span. Its id is not returned, as the tests report on the patrol.
  s.kind = harmonics::kHarmonicsRun;
  s.start = start.addSecs(1000);
  const qint64 h = j.begin_run(s);
  QJsonArray voltage;
  for (int order = 1; order <= 50; ++order) voltage.append(order == 1 ? 100.0 : 0.3);
  const QJsonObject acquisition{
      {"summary", QJsonArray{3.0, 220.0, 220.1, 0.0, 10.0, 5.0, 5.1, 0.0}},
      {"voltage_harmonics", voltage}};
  EXPECT_TRUE(j.append_capture(h, start.addSecs(1005), harmonics::kAcquisitionCapture,
                               QJsonDocument(acquisition).toJson(QJsonDocument::Compact)));
  j.end_run(h, true, start.addSecs(1006));
  return run;
}

// Runs a poppler tool found on the PATH and returns its standard output. For pdftotext, "-layout"
// keeps table rows on one line and "-" sends the text to the output instead of a file. A failed
// run is recorded as a test failure, but the caller goes on with whatever was printed.
QString poppler(const QString& program, const QString& pdf) {
  QProcess p;
  p.start(program, program == QLatin1String("pdftotext")
                       ? QStringList{QStringLiteral("-layout"), pdf, QStringLiteral("-")}
                       : QStringList{pdf});
  EXPECT_TRUE(p.waitForFinished(60000) && p.exitCode() == 0) << program.toStdString();
  return QString::fromUtf8(p.readAllStandardOutput());
}

// The words every English report of that journal shows, and those of its set.
QStringList expected_words(const QString& standard) {
  // These phrases depend on what fill() stores, so the two change together. Line breaks are kept
  // when the text is searched, so each phrase must stand on one line of the PDF.
  QStringList words = {
      QStringLiteral("Power quality statistics report"),
      QStringLiteral("Instrument"),
      QStringLiteral("PA-100 #7"),
      QStringLiteral("/dev/ttyUSB0, 9600, address 3"),
      QStringLiteral("2026-03-01 08:00:00 to 2026-03-01 10:19:50 (2 h 19 min 50 s)"),
      QStringLiteral("Statistics of polled values"),
      QStringLiteral("Statistics and verdicts"),
      QStringLiteral("Voltage deviation (%)"),
      QStringLiteral("Frequency deviation (Hz)"),
      QStringLiteral("Voltage THD (%)"),
      QStringLiteral("Verdict: quantities over the limits"),
      QStringLiteral("Voltage trend"),
      QStringLiteral("Voltage deviation distribution"),
      QStringLiteral("Voltage harmonics, orders 2 to 50"),
      QStringLiteral("Weekly assessment (10-minute values)"),
      QStringLiteral("Harmonics (by order)"),
      QStringLiteral("Voltage harmonics by order"),
      QStringLiteral("Slow events (polled values)"),
      QStringLiteral("Under-voltage"),
      QStringLiteral("Interruption"),
      QStringLiteral("Quantities not assessed"),
      QStringLiteral("Voltage dips and swells"),
      QStringLiteral("Page 4 of 4"),
      QStringLiteral("Pass"),
      QStringLiteral("Fail"),
  };
  // Only the line that names the standards differs between the sets.
  words << (standard == QLatin1String("gb")
                ? QStringLiteral("According to GB/T 12325, GB/T 15945, GB/T 14549")
                : QStringLiteral("According to EN 50160"));
  return words;
}

// Shared by both PDF tests, so the report made here and the one from pqlink must meet the same
// expectations. The standard only selects the phrases to look for.
void expect_english_pdf(const QString& pdf, const QString& standard) {
  const QString info = poppler(QStringLiteral("pdfinfo"), pdf);
  // The line break in the pattern ends the number, so that 40 pages would not pass for 4.
  EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+4\\n"))))
      << info.toStdString();
  EXPECT_TRUE(info.contains(QStringLiteral("Power quality statistics report PA-100 #7")))
      << info.toStdString();
  // Qt names a CJK glyph shared with a Kangxi radical by the radical: folded
  // (NFKC) so that no Chinese slips through as a radical.
  const QString text =
      poppler(QStringLiteral("pdftotext"), pdf).normalized(QString::NormalizationForm_KC);
  // An empty or barely readable extraction would hold no Chinese either, so a fair amount of text
  // is required first.
  EXPECT_GT(text.size(), 2000);
  EXPECT_TRUE(cjk_lines(text).isEmpty()) << cjk_lines(text).join('\n').toStdString();
  // pdftotext keeps the words of a line apart by as many spaces as it sees fit.
  const QString single = QString(text).replace(QRegularExpression(QStringLiteral("[ \\t]+")), " ");
  for (const QString& w : expected_words(standard))
    EXPECT_TRUE(single.contains(w)) << standard.toStdString() << ": " << w.toStdString();
}

// Each test runs once per set of standards, with its own folder and a freshly filled journal. The
// parameter is the set's identifier, used for the lookup, for pqlink's --standard and for the
// expected phrases.
class ReportEnglish : public ::testing::TestWithParam<const char*> {
 protected:
  static void SetUpTestSuite() {
    static const bool installed = i18n::install_language(i18n::Language::English);
    ASSERT_TRUE(installed);
  }
  // The journal handle is local to this function. The tests open the file again through path_, one
  // of them from another process, and find the patrol by run_.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    path_ = dir_.filePath(QStringLiteral("journal.sqlite"));
    QString note, error;
    auto j = journal::Journal::open(path_, &note, &error);
    ASSERT_TRUE(j) << error.toStdString();
    run_ = fill(*j);
  }
  QTemporaryDir dir_;
  QString path_;
  qint64 run_ = 0;
};

// The report made in this process, as pqdesk's journal window makes it, with
// the assessment's two pages.
TEST_P(ReportEnglish, PdfMadeInTheProgramIsEnglish) {
  const QString standard = QString::fromLatin1(GetParam());
  QString error;
  auto j = journal::Journal::open_read(path_, &error);
  ASSERT_TRUE(j) << error.toStdString();
  const auto run = j->run(run_);
  ASSERT_TRUE(run);
  report::ReportInput input;
  // Voltage deviations are relative to this value. The pqlink test passes the same 220, so both
  // reports judge alike.
  input.options.nominal_v = 220;
  // An unknown identifier finds nothing, which the check below turns into a failure before the
  // report uses it.
  input.options.standards = quality::find_standard(quality::Judgement::kReportSet, standard);
  ASSERT_TRUE(input.options.standards);
  input.title = report::title_of(*run);
  // Set after title_of(), whose result replaces the whole title.
  input.title.generated = QDateTime::currentDateTime();
  input.harmonics = report::harmonics_in_span(*j, *run);
  ASSERT_TRUE(input.harmonics);
  input.assessment = report::assess_journal_run(*j, run_, input.options);
  // The under-voltage and the interruption from fill(). Neither the failed poll nor the ten
  // minutes of high THD counts as an event.
  ASSERT_EQ(input.assessment->events.size(), 2U);
  report::JournalPollSource source(*j, run_);
  const quality::PollReport r = report::gather(source, input.options);
  const QString pdf = dir_.filePath(QStringLiteral("report.pdf"));
  ASSERT_TRUE(report::write_pdf_report(pdf, input, r, &error)) << error.toStdString();
  // PQ_KEEP_REPORT=FOLDER keeps the PDFs for a look at their layout.
  if (qEnvironmentVariableIsSet("PQ_KEEP_REPORT"))
    QFile::copy(pdf, qEnvironmentVariable("PQ_KEEP_REPORT") + QStringLiteral("/report-en-") +
                         standard + QStringLiteral(".pdf"));
  expect_english_pdf(pdf, standard);
}

// pqlink told --lang en: its weekly PDF and the 10-minute values' export.
TEST_P(ReportEnglish, PdfAndIntervalsOfPqlinkAreEnglish) {
  const QString standard = QString::fromLatin1(GetParam());
  const QString pdf = dir_.filePath(QStringLiteral("weekly.pdf"));
  const QString intervals = dir_.filePath(QStringLiteral("intervals.csv"));
  // pqlink is a process of its own, which the translation installed here does not reach, so it has
  // to be told the language with --lang.
  const ProgramRun r = run_program(
      QStringLiteral("pqlink"),
      {"--lang", "en", "--journal", path_, "journal", "report", QString::number(run_), "--nominal",
       "220", "--standard", standard, "--weekly", "--pdf", pdf, "--intervals", intervals});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  expect_english_pdf(pdf, standard);
  QFile csv(intervals);
  ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
  // Only the heading line is read. It is searched for the columns rather than compared whole,
  // since more may follow "H2 (%)".
  const QString heading = QString::fromUtf8(csv.readLine()).trimmed();
  EXPECT_TRUE(heading.contains(
      QStringLiteral("Start,Polls,Failed,Coverage,Flags,Voltage (V),Frequency (Hz),THDu(%),"
                     "Harmonic acquisitions,H2 (%)")))
      << heading.toStdString();
  EXPECT_FALSE(heading.contains(kCjk)) << heading.toStdString();
}

// "gb" and "en" here name sets of standards, not languages: both reports are in English.
INSTANTIATE_TEST_SUITE_P(Sets, ReportEnglish, ::testing::Values("gb", "en"));

// The texts of quality/, report/ and journal/ that other windows and pqlink
// show, each against the English it must say.
TEST(ReportEnglishTexts, QualityJournalAndReportTextsShownElsewhere) {
  // This test does not use the fixture, so it installs English itself and also works when run
  // alone.
  ASSERT_TRUE(i18n::install_language(i18n::Language::English));
  // A band with unequal sides and a share of 0.95 brings out every part of the text: "-10% to +7%
  // (95% of values)".
  quality::DeviationLimit band;
  band.unit = QStringLiteral("%");
  band.low = -10;
  band.high = 7;
  band.share = 0.95;
  // Opening a journal that does not exist must fail and leave its reason here. This comes before
  // the table below, which copies the text.
  QString missing_journal;
  EXPECT_FALSE(
      journal::Journal::open_read(QStringLiteral("/nonexistent/j.sqlite"), &missing_journal));
  // One summary differs from the defaults only in being live, the other only in not being clean,
  // so each brings out its own state text.
  journal::RunSummary live_run;
  live_run.live = true;
  journal::RunSummary unclean_run;
  unclean_run.clean = false;
  QStringList captions;
  for (const auto& item : quality::standard_items(quality::Judgement::kReportSet))
    captions << item.caption;
  quality::HarmonicLimits limits = quality::en50160();
  // Left without any judged value, so that judgement_line has to say there was none.
  quality::HarmonicJudgement none;
  // Functions ending in _zh return the text in the installed language, here English. The span case
  // is 26 h 5 min 7 s in milliseconds, which carries over into days: "1 d 2 h 5 min 7 s".
  const struct {
    const char* what;
    QString text;
    QString english;
  } cases[] = {
      {"interruption", quality::event_kind_zh(quality::EventKind::kInterruption),
       QStringLiteral("Interruption")},
      {"under-voltage", quality::event_kind_zh(quality::EventKind::kUnderVoltage),
       QStringLiteral("Under-voltage")},
      {"over-voltage", quality::event_kind_zh(quality::EventKind::kOverVoltage),
       QStringLiteral("Over-voltage")},
      {"frequency event", quality::event_kind_zh(quality::EventKind::kFrequency),
       QStringLiteral("Frequency excursion")},
      {"complies", quality::verdict_text_zh(quality::Verdict::kComplies), QStringLiteral("Pass")},
      {"exceeds", quality::verdict_text_zh(quality::Verdict::kExceeds), QStringLiteral("Fail")},
      {"no limit", quality::verdict_text_zh(quality::Verdict::kNoLimit),
       QStringLiteral("No limit")},
      {"flags", quality::flags_text_zh(quality::kPartial | quality::kGap),
       QStringLiteral("partial interval, gap")},
      {"limit", quality::limit_text(band, 0), QStringLiteral("-10% to +7% (95% of values)")},
      {"not assessed", quality::not_assessed_zh().join('\n'), QStringLiteral("Flicker")},
      {"frequency basis", quality::frequency_basis_zh(false), QStringLiteral("Poll interval")},
      {"ten-minute label", quality::ten_minute_label(), QStringLiteral("10-minute values")},
      {"standards", captions.join('\n'), QStringLiteral("GB (GB/T 12325, GB/T 15945, GB/T 14549)")},
      {"judgement", quality::judgement_line(limits, none),
       limits.title + QStringLiteral(": no value to judge")},
      {"span", report::span_text((26 * 3600 + 5 * 60 + 7) * 1000LL),
       QStringLiteral("1 d 2 h 5 min 7 s")},
      {"event headings", report::event_headings().join(','),
       QStringLiteral("Kind,Start,End,Duration,Extreme,Polls,Note")},
      {"statistics headings", report::statistics_headings().join(','),
       QStringLiteral("Quantity,Unit,Limit,Count,Min,Max,Mean,CP95,Within,Verdict")},
      {"journal missing", missing_journal,
       QStringLiteral("Measurement journal /nonexistent/j.sqlite does not exist")},
      {"live run", journal::run_state_text(live_run), QStringLiteral("in progress")},
      {"unclean run", journal::run_state_text(unclean_run), QStringLiteral("no")},
  };
  // The expected English need only be part of the text, so a joined list is checked by one entry,
  // while the test for Chinese covers all of it.
  for (const auto& c : cases) {
    EXPECT_FALSE(c.text.contains(kCjk)) << c.what << ": " << c.text.toStdString();
    EXPECT_TRUE(c.text.contains(c.english)) << c.what << ": " << c.text.toStdString();
  }
}

}  // namespace
}  // namespace pq::test
