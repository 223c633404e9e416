#include "pqlink/journal_report_verb.h"

#include <QDateTime>
#include <cmath>

#include "live/patrol_journal.h"
#include "platform/workbook_io.h"
#include "pqlink/verb.h"
#include "quality/standards.h"
#include "report/journal_source.h"
#include "report/pdf_report.h"
#include "report/statistics_table.h"

namespace pq {

namespace {

const QString kUsage = QStringLiteral(
                           "journal report RUN --nominal V --standard %1 [--pdf FILE] "
                           "[--export FILE]")
                           .arg(quality::standard_ids(quality::Judgement::kReportSet).join('|'));

struct ReportArgs {
  qint64 run = 0;
  quality::PollStatisticsOptions options;
  QString pdf, workbook;
};

ReportArgs parse(const QStringList& args) {
  ReportArgs a;
  if (args.isEmpty()) throw UsageError{kUsage};
  a.run = parse_integer(args[0], "RUN");
  bool nominal = false, standard = false;
  for (int i = 1; i < args.size(); ++i) {
    const QString& opt = args[i];
    if (i + 1 >= args.size()) throw UsageError{QStringLiteral("%1 wants a value").arg(opt)};
    const QString value = args[++i];
    auto once = [&](bool& seen) {
      if (seen) throw UsageError{QStringLiteral("%1 given twice").arg(opt)};
      seen = true;
    };
    if (opt == QLatin1String("--nominal")) {
      once(nominal);
      bool ok = false;
      const double v = value.toDouble(&ok);
      if (!ok || !std::isfinite(v) || v <= 0)
        throw UsageError{
            QStringLiteral("--nominal wants the nominal phase voltage in V (a positive number): %1")
                .arg(value)};
      a.options.nominal_v = v;
    } else if (opt == QLatin1String("--standard")) {
      once(standard);
      const quality::Standard* set = quality::find_standard(quality::Judgement::kReportSet, value);
      if (!set)
        throw UsageError{
            QStringLiteral("--standard wants %1: %2")
                .arg(quality::ids_or_text(quality::standard_ids(quality::Judgement::kReportSet)),
                     value)};
      a.options.standards = set;
    } else if (opt == QLatin1String("--pdf")) {
      if (!a.pdf.isEmpty()) throw UsageError{QStringLiteral("--pdf given twice")};
      if (!value.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        throw UsageError{QStringLiteral("--pdf wants a .pdf file: %1").arg(value)};
      a.pdf = value;
    } else if (opt == QLatin1String("--export")) {
      if (!a.workbook.isEmpty()) throw UsageError{QStringLiteral("--export given twice")};
      a.workbook = checked_export_path("journal report", value);
    } else {
      throw UsageError{QStringLiteral("journal report: unknown option %1 (%2)").arg(opt, kUsage)};
    }
  }
  if (!nominal || !standard) throw UsageError{kUsage};
  return a;
}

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

bool wants_pdf_report(const QStringList& arguments) {
  const qsizetype at = arguments.indexOf(QStringLiteral("journal"));
  return at >= 0 && arguments.value(at + 1) == QLatin1String("report") &&
         arguments.indexOf(QStringLiteral("--pdf"), at) > at;
}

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

  out << "run " << run->id << ", "
      << (run->identity.isEmpty() ? QStringLiteral("-") : run->identity) << ", address "
      << run->address << ", " << input.title.connection << '\n';
  out << quality::polled_values_label() << '\n';
  out << report::coverage_line(r, run->utc_offset_s) << "，失败的轮询 " << source.failed()
      << " 次\n";
  out << row_text(report::statistics_headings()) << '\n';
  for (const QStringList& row : report::statistics_rows(r)) out << row_text(row) << '\n';
  out << (r.complies ? "结论：合格" : "结论：不合格") << Qt::endl;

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
      if (!error.isEmpty()) err << "pqlink: " << error << Qt::endl;
      out << "written " << a.workbook << Qt::endl;
    } else {
      err << "pqlink: " << error << Qt::endl;
      status = 1;
    }
  }
  return status;
}

}  // namespace pq
