#include "pqlink/harmonics_verb.h"

#include "harmonics/acquisition_sequence.h"
#include "harmonics/harmonic_table.h"
#include "platform/workbook_io.h"
#include "pqlink/headless.h"
#include "pqlink/verb.h"

namespace pq {

namespace {

// The table the window exports, with the progress bar drawn on stderr.
class ConsoleHarmonicsView : public harmonics::HarmonicWorkbookView {
 public:
  ConsoleHarmonicsView(QTextStream& err, bool show) : err_(err), show_(show) {}
  void show_progress(int percent) override {
    HarmonicWorkbookView::show_progress(percent);
    if (!show_) return;
    err_ << "\rharmonics " << qSetFieldWidth(3) << percent << qSetFieldWidth(0) << '%';
    err_.flush();
  }
  void acquisition_ended() override {
    if (show_) err_ << '\n' << Qt::flush;
  }

 private:
  QTextStream& err_;
  bool show_;
};

}  // namespace

int verb_harmonics(RequestCycle& link, const QStringList& args, QTextStream& out, QTextStream& err,
                   bool show_progress) {
  if (args.size() != 2 || args[0] != QLatin1String("--export"))
    throw UsageError{QStringLiteral("harmonics --export FILE   (FILE: .XLS, .xlsx or .csv)")};
  const QString path = checked_export_path("harmonics", args[1]);
  ConsoleHarmonicsView view(err, show_progress);
  ConsolePrompter prompter(err);  // Retry/Cancel: Cancel
  harmonics::AcquisitionSequence acquisition(ViewChannel<harmonics::AcquisitionView>(view),
                                             link.options());
  run_headless(link, acquisition, prompter);
  if (acquisition.end() != harmonics::AcquisitionEnd::Completed) {
    err << "pqlink: harmonics not acquired, nothing written" << Qt::endl;
    return 1;
  }
  QString error;
  if (!write_workbook(view.workbook(), path, file_type_for_path(path), &error)) {
    err << "pqlink: cannot write " << path << ": " << error << Qt::endl;
    return 1;
  }
  out << "harmonics written " << path << Qt::endl;
  return 0;
}

}  // namespace pq
