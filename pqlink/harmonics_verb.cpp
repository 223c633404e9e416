/*
 * Runs one harmonics acquisition without a window, then exports its table, judges it against
 * limits, or both. verb_harmonics checks the arguments first, then runs the sequence into a
 * capture built on the view and the journal keeper. The view fills the workbook and, beside it,
 * keeps the numbers the judgement needs, so both results come from the same acquisition. They are
 * used only once the sequence has ended as Completed.
 */
#include "pqlink/harmonics_verb.h"

#include <optional>

#include "harmonics/acquisition_capture.h"
#include "harmonics/acquisition_sequence.h"
#include "harmonics/harmonic_table.h"
#include "platform/workbook_io.h"
#include "pqlink/headless.h"
#include "pqlink/progress_line.h"
#include "pqlink/verb.h"
#include "quality/harmonic_judgement.h"
#include "quality/judgement_text.h"
#include "quality/limit_choice.h"
#include "quality/standards.h"

namespace pq {

namespace {

const char* const kUsage = "harmonics: each of --export FILE and --limits NAME at most once";

// The table the window exports, with the progress bar drawn on stderr; it
// keeps THDu and the voltage harmonics for the judgement.
class ConsoleHarmonicsView : public harmonics::HarmonicWorkbookView {
 public:
  ConsoleHarmonicsView(QTextStream& err, bool show)
      : line_(err, show, ProgressLine::Style::Kept, 0) {}
  double thd_u = 0;
  std::vector<double> voltage;

  // The overrides that take data call the base class too, because the exported workbook comes from
  // there; without that call a value would reach the judgement but not the file.
  void put_summary(const harmonics::HarmonicSummary& summary) override {
    HarmonicWorkbookView::put_summary(summary);
    thd_u = summary.values[0];
  }
  void put_harmonics(const std::vector<double>& u, const std::vector<double>& i) override {
    HarmonicWorkbookView::put_harmonics(u, i);
    voltage = u;
  }
  void show_progress(int percent) override {
    HarmonicWorkbookView::show_progress(percent);
    line_.show(QStringLiteral("harmonics %1%").arg(percent, 3));
  }
  void acquisition_ended() override { line_.close(); }

 private:
  ProgressLine line_;
};

}  // namespace

QString harmonics_usage() {
  return QStringLiteral(
             "harmonics [--export FILE] [--limits STANDARD[:LEVEL]]   to .XLS, .xlsx or .csv; "
             "judged against\n"
             "                                        e.g. %1 (exit 3: over a limit)")
      .arg(quality::harmonic_limit_examples().join(QStringLiteral(", ")));
}

// What the completion offers after --limits: every standard with each of its levels.
QStringList harmonics_limit_choices() {
  QStringList choices;
  for (const quality::Standard* s : quality::standards_for(quality::Judgement::kHarmonicLimits)) {
    // A standard with levels is offered only as pairs: S with levels A and B gives S:A and S:B,
    // not S alone.
    if (s->levels.empty())
      choices << s->id;
    else
      for (const quality::LimitLevel& level : s->levels) choices << s->id + u':' + level.name;
  }
  return choices;
}

int verb_harmonics(RequestCycle& link, const QStringList& args, QTextStream& out, QTextStream& err,
                   bool show_progress, const JournalChoice& journal_choice) {
  QString path;
  std::optional<quality::HarmonicLimits> limits;
  // Arguments come as option and value, hence the step of 2. An option counts only while its
  // result is unset, so a repeated option, an unknown word and a missing value all end in the same
  // usage error.
  for (int i = 0; i < args.size(); i += 2) {
    const bool is_export = args[i] == QLatin1String("--export") && path.isEmpty();
    const bool is_limits = args[i] == QLatin1String("--limits") && !limits;
    if ((!is_export && !is_limits) || i + 1 >= args.size())
      throw UsageError{QString::fromLatin1(kUsage)};
    if (is_export) {
      path = checked_export_path("harmonics", args[i + 1]);
    } else {
      quality::LimitChoice choice = quality::choose_harmonic_limits(args[i + 1]);
      if (!choice.limits) throw UsageError{QStringLiteral("harmonics --limits: ") + choice.error};
      limits = std::move(choice.limits);
    }
  }
  if (path.isEmpty() && !limits)
    throw UsageError{QStringLiteral("harmonics wants --export, --limits or both")};
  ConsoleHarmonicsView view(err, show_progress);
  ConsolePrompter prompter(err);  // Retry/Cancel: Cancel
  VerbKeeper keeper(journal_choice, err);
  harmonics::AcquisitionCapture capture(view, keeper);
  harmonics::AcquisitionSequence acquisition(ViewChannel<harmonics::AcquisitionView>(capture),
                                             link.options());
  run_headless(link, acquisition, prompter);
  // Any other end, such as after a question answered Cancel, leaves partial data, from which
  // neither a file nor a verdict is made.
  if (acquisition.end() != harmonics::AcquisitionEnd::Completed) {
    err << "pqlink: harmonics not acquired, nothing written" << Qt::endl;
    return 1;
  }
  if (!path.isEmpty()) {
    QString error;
    // A failed write returns before the judgement, so exit 1 comes without a verdict table.
    if (!write_workbook(view.workbook(), path, file_type_for_path(path), &error)) {
      err << "pqlink: cannot write " << path << ": " << error << Qt::endl;
      return 1;
    }
    out << "harmonics written " << path << Qt::endl;
  }
  if (!limits) return 0;
  const quality::HarmonicJudgement judgement =
      quality::judge_harmonics(*limits, view.voltage, view.thd_u);
  for (const QString& line : quality::judgement_table(*limits, judgement)) out << line << '\n';
  out.flush();
  // The export is already written by now, so exit 3 still leaves a whole file behind.
  return judgement.complies ? 0 : 3;
}

}  // namespace pq
