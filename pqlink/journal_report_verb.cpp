/*
 * Turns a stored patrol run into power-quality statistics: text on the output stream and, on
 * request, a PDF, a statistics workbook and an intervals workbook. The arguments become a
 * ReportArgs first, the judgement options among them going through parse_judgement_option. Then
 * the journal is opened for reading and the run is worked through twice: gather gives the
 * statistics and their verdict, assess_journal_run the 10-minute intervals, the period verdicts
 * and the events. The text goes out before the files, so a file that cannot be written still
 * leaves the figures shown.
 */
#include "pqlink/journal_report_verb.h"

#include <QCoreApplication>
#include <QDateTime>
#include <cmath>

#include "live/patrol_journal.h"
#include "platform/workbook_io.h"
#include "pqlink/verb.h"
#include "quality/standards.h"
#include "report/assessment_tables.h"
#include "report/journal_assessment.h"
#include "report/journal_source.h"
#include "report/pdf_report.h"
#include "report/statistics_table.h"

namespace pq {

namespace {

const QString kUsage = QStringLiteral(
                           "journal report RUN --nominal V --standard %1 [--supply single|three] "
                           "[--weekly] [--pdf FILE] [--export FILE] [--intervals FILE]")
                           .arg(quality::standard_ids(quality::Judgement::kReportSet).join('|'));

struct ReportArgs {
  qint64 run = 0;
  quality::PollStatisticsOptions options;
  // Empty: that file was not asked for.
  QString pdf, workbook, intervals;
  bool weekly = false;  // the PDF's pages of the weekly assessment
};

// RUN must come first; the options follow in any order. An option with a value takes the next word
// whatever it looks like, so `--nominal --weekly` tries "--weekly" as the voltage and is refused.
ReportArgs parse(const QStringList& args) {
  ReportArgs a;
  if (args.isEmpty()) throw UsageError{kUsage};
  a.run = parse_integer(args[0], "RUN");
  bool nominal = false, standard = false, supply = false;
  for (int i = 1; i < args.size(); ++i) {
    const QString& opt = args[i];
    if (opt == QLatin1String("--weekly")) {
      if (a.weekly) throw UsageError{QStringLiteral("--weekly given twice")};
      a.weekly = true;
      continue;
    }
    if (i + 1 >= args.size()) throw UsageError{QStringLiteral("%1 wants a value").arg(opt)};
    const QString value = args[++i];
    // Separate flags are needed because a.options holds a default before an option is seen, so its
    // contents cannot tell whether one was given.
    auto once = [&](bool& seen) {
      if (seen) throw UsageError{QStringLiteral("%1 given twice").arg(opt)};
      seen = true;
    };
    if (opt == QLatin1String("--nominal")) {
      once(nominal);
      parse_judgement_option(opt, value, a.options);
    } else if (opt == QLatin1String("--standard")) {
      once(standard);
      parse_judgement_option(opt, value, a.options);
    } else if (opt == QLatin1String("--supply")) {
      once(supply);
      parse_judgement_option(opt, value, a.options);
    } else if (opt == QLatin1String("--pdf")) {
      // The path is its own "seen" mark: an empty value cannot get past the .pdf test below.
      if (!a.pdf.isEmpty()) throw UsageError{QStringLiteral("--pdf given twice")};
      if (!value.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        throw UsageError{QStringLiteral("--pdf wants a .pdf file: %1").arg(value)};
      a.pdf = value;
    } else if (opt == QLatin1String("--export")) {
      if (!a.workbook.isEmpty()) throw UsageError{QStringLiteral("--export given twice")};
      a.workbook = checked_export_path("journal report", value);
    } else if (opt == QLatin1String("--intervals")) {
      if (!a.intervals.isEmpty()) throw UsageError{QStringLiteral("--intervals given twice")};
      a.intervals = checked_export_path("journal report", value);
    } else {
      throw UsageError{QStringLiteral("journal report: unknown option %1 (%2)").arg(opt, kUsage)};
    }
  }
  // --supply may be left out; the default in PollStatisticsOptions then stands.
  if (!nominal || !standard) throw UsageError{kUsage};
  return a;
}

// Pads cells to terminal columns. "电压" is two characters but four columns, so in the third column
// (10 wide) it gets 6 spaces and then 2 between columns. The last cell has width 0 and no gap. A
// row may have at most ten cells, one for each width.
QString row_text(const QStringList& cells) {
  static const int widths[] = {16, 3, 10, 7, 9, 9, 9, 9, 7, 0};
  QString line;
  for (int c = 0; c < cells.size(); ++c) {
    QString cell = cells[c];
    // Chinese characters take two columns on a terminal.
    int width = 0;
    for (QChar ch : cell) width += ch.unicode() >= 0x2E80 ? 2 : 1;
    line += cell + QString(std::max(0, widths[c] - width) + (c + 1 < cells.size() ? 2 : 0), u' ');
  }
  return line.trimmed();
}

}  // namespace

// `options` is written only once a value is accepted, so a throw leaves it as it was.
void parse_judgement_option(const QString& opt, const QString& value,
                            quality::PollStatisticsOptions& options) {
  if (opt == QLatin1String("--nominal")) {
    bool ok = false;
    const double v = value.toDouble(&ok);
    if (!ok || !std::isfinite(v) || v <= 0)
      throw UsageError{
          QStringLiteral("--nominal wants the nominal phase voltage in V (a positive number): %1")
              .arg(value)};
    options.nominal_v = v;
  } else if (opt == QLatin1String("--standard")) {
    const quality::Standard* set = quality::find_standard(quality::Judgement::kReportSet, value);
    if (!set)
      throw UsageError{
          QStringLiteral("--standard wants %1: %2")
              .arg(quality::ids_or_text(quality::standard_ids(quality::Judgement::kReportSet)),
                   value)};
    options.standards = set;
  } else if (opt == QLatin1String("--supply")) {
    if (value == QLatin1String("single"))
      options.supply = quality::Supply::kSinglePhase;
    else if (value == QLatin1String("three"))
      options.supply = quality::Supply::kThreePhase;
    else
      throw UsageError{QStringLiteral("--supply wants single or three: %1").arg(value)};
  }
}

// Must stay the same words that parse_judgement_option takes for --supply.
QStringList supply_choices() { return {QStringLiteral("single"), QStringLiteral("three")}; }

// A plain word search, because main asks before the arguments are parsed. value() gives an empty
// string past the end, so a bare `journal` yields false; a missing --pdf gives -1, which is not
// above `at`.
bool wants_pdf_report(const QStringList& arguments) {
  const qsizetype at = arguments.indexOf(QStringLiteral("journal"));
  return at >= 0 && arguments.value(at + 1) == QLatin1String("report") &&
         arguments.indexOf(QStringLiteral("--pdf"), at) > at;
}

// Returns 1 when the journal cannot be opened or a requested file cannot be written. A run that
// does not comply still returns 0: the verdict is only in the text.
int verb_journal_report(const QStringList& args, const JournalChoice& choice, QTextStream& out,
                        QTextStream& err) {
  const ReportArgs a = parse(args);
  auto j = open_verb_journal_to_read(choice, err);
  if (!j) return 1;
  const auto run = j->run(a.run);
  if (!run)
    throw UsageError{QStringLiteral("journal report: no run %1 in %2").arg(a.run).arg(j->path())};
  if (run->kind != live::kPatrolRun)
    throw UsageError{QStringLiteral("journal report: run %1 is a %2 run, not a patrol")
                         .arg(a.run)
                         .arg(run->kind)};

  report::JournalPollSource source(*j, a.run);
  const quality::PollReport r = report::gather(source, a.options);
  report::ReportInput input;
  input.title = report::title_of(*run);
  input.title.generated = QDateTime::currentDateTime();
  input.options = a.options;
  input.harmonics = report::harmonics_in_span(*j, *run);
  // Worked out even without --weekly, since the text below and --intervals use it; --weekly only
  // decides whether the PDF gets it too.
  const quality::RunAssessment assessment = report::assess_journal_run(*j, a.run, a.options);
  if (a.weekly) input.assessment = assessment;

  out << "run " << run->id << ", "
      << (run->identity.isEmpty() ? QStringLiteral("-") : run->identity) << ", address "
      << run->address << ", " << input.title.connection << '\n';
  out << quality::polled_values_label() << '\n';
  out << QCoreApplication::translate("pq::pqlink", "%1，失败的轮询 %2 次")
             .arg(report::coverage_line(r, run->utc_offset_s), QString::number(source.failed()))
      << '\n';
  out << row_text(report::statistics_headings()) << '\n';
  for (const QStringList& row : report::statistics_rows(r)) out << row_text(row) << '\n';
  out << (r.complies ? QCoreApplication::translate("pq::pqlink", "结论：合格")
                     : QCoreApplication::translate("pq::pqlink", "结论：不合格"))
      << Qt::endl;
  std::int64_t flagged = 0;
  for (const auto& v : assessment.intervals) flagged += v.flagged() ? 1 : 0;
  out << QCoreApplication::translate("pq::pqlink", "10分钟值 %1 个，标记 %2 个；%3")
             .arg(QString::number(assessment.intervals.size()), QString::number(flagged),
                  quality::frequency_basis_zh(assessment.dense_frequency))
      << '\n';
  for (const quality::SetVerdict& set : assessment.sets) {
    // Printed as the verdict on the full span, so the whole-run period must be the last one and a
    // set must have at least one period.
    const quality::PeriodVerdict& whole = set.periods.back();
    out << (whole.complies()
                ? QCoreApplication::translate("pq::pqlink", "%1（按周评估，全程）：合格")
                : QCoreApplication::translate("pq::pqlink", "%1（按周评估，全程）：不合格"))
               .arg(quality::shown_basis(set.set->report))
        << '\n';
  }
  out << QCoreApplication::translate("pq::pqlink", "事件 %1 个").arg(assessment.events.size())
      << Qt::endl;

  // The files are independent: after a failed PDF the workbooks are still tried, and one failure
  // is enough for status 1.
  int status = 0;
  if (!a.pdf.isEmpty()) {
    QString error;
    if (report::write_pdf_report(a.pdf, input, r, &error)) {
      out << "written " << a.pdf << Qt::endl;
    } else {
      err << "pqlink: " << error << Qt::endl;
      status = 1;
    }
  }
  if (!a.workbook.isEmpty()) {
    QString error;
    const Workbook book = report::statistics_workbook(r, input.title, run->utc_offset_s);
    if (write_workbook(book, a.workbook, file_type_for_path(a.workbook), &error)) {
      // A successful write can still leave a message in `error`; it is shown, but the status stays
      // as it is.
      if (!error.isEmpty()) err << "pqlink: " << error << Qt::endl;
      out << "written " << a.workbook << Qt::endl;
    } else {
      err << "pqlink: " << error << Qt::endl;
      status = 1;
    }
  }
  if (!a.intervals.isEmpty()) {
    QString error;
    const Workbook book = report::intervals_workbook(assessment, run->utc_offset_s);
    if (write_workbook(book, a.intervals, file_type_for_path(a.intervals), &error)) {
      if (!error.isEmpty()) err << "pqlink: " << error << Qt::endl;
      out << "written " << a.intervals << Qt::endl;
    } else {
      err << "pqlink: " << error << Qt::endl;
      status = 1;
    }
  }
  return status;
}

}  // namespace pq
