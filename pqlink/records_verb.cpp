#include "pqlink/records_verb.h"

#include <functional>
#include <optional>

#include "link/view_channel.h"
#include "platform/export/export_flow.h"
#include "platform/workbook_io.h"
#include "platform/xls/xls_writer.h"
#include "pqlink/headless.h"
#include "pqlink/progress_line.h"
#include "records/data_call.h"
#include "records/download_journal.h"
#include "records/record_list.h"

namespace pq {

namespace {

struct RecordsArguments {
  QString path;
  int retries = 0;
  bool resume = false;
};

RecordsArguments parse(const QStringList& args) {
  RecordsArguments a;
  for (int i = 0; i < args.size(); ++i) {
    const bool has_value = i + 1 < args.size();
    if (args[i] == QLatin1String("--export") && has_value) {
      a.path = checked_export_path("records", args[++i]);
    } else if (args[i] == QLatin1String("--resume")) {
      a.resume = true;
    } else if (args[i] == QLatin1String("--retries") && has_value) {
      bool ok = false;
      a.retries = args[++i].toInt(&ok);
      if (!ok || a.retries < 0 || a.retries > 1000)
        throw UsageError{QStringLiteral("records: --retries wants 0 to 1000")};
    } else {
      throw UsageError{QStringLiteral("records: unexpected %1").arg(args[i])};
    }
  }
  if (a.path.isEmpty())
    throw UsageError{QStringLiteral("records --export FILE [--retries N] [--resume]")};
  return a;
}

// The window's questions answered for a script: the time estimate is agreed
// (the caller asked for the whole log), a failed block read is retried
// `retries` times in a row before the download is given up. Messages go to
// stderr.
class RecordsPrompter : public Prompter {
 public:
  RecordsPrompter(QTextStream& err, int retries, const std::function<void()>& before)
      : err_(err), retries_(retries), before_(before) {}
  PromptAnswer ask(const Prompt& prompt) override {
    before_();
    err_ << "pqlink: " << prompt.text.trimmed() << Qt::endl;
    switch (prompt.buttons) {
      case PromptButtons::Ok:
        return PromptAnswer::Ok;
      case PromptButtons::OkCancel:
        return PromptAnswer::Ok;
      case PromptButtons::RetryCancel:
        if (retried_ < retries_) {
          ++retried_;
          return PromptAnswer::Retry;
        }
        return PromptAnswer::Cancel;
    }
    return PromptAnswer::Cancel;
  }
  // A block came in: the next failure starts a new count.
  void block_read() { retried_ = 0; }

 private:
  QTextStream& err_;
  int retries_;
  int retried_ = 0;
  std::function<void()> before_;
};

// Fills the list as the window does, and keeps the progress line.
class ListView : public records::DownloadView {
 public:
  ListView(Workbook book, QTextStream& err, bool progress, bool xls)
      : book(std::move(book)), line_(err, progress), xls_(xls) {}

  void download_begun() override {}
  void download_sized(int total, records::RecordLayout) override {
    // An .XLS cannot hold the list: refused before a single block is read.
    if (xls_ && total > kXlsMaxRows) {
      too_many_rows = total;
      if (sequence) sequence->request_soft_stop();
    }
  }
  void rows_decoded(const records::RecordBlock& block) override {
    if (!block.kept) ++blocks_read;
    records::SheetCells cells(book);
    records::write_record_rows(cells, block);
    rows = block.last_row();
    if (block_done) block_done();
  }
  void progress(int done, int total) override {
    line_.show(QStringLiteral("records %1 of %2").arg(done).arg(total), done >= total);
  }
  void download_finished(const records::DownloadSummary& summary) override {
    close_line();
    records::SheetCells cells(book);
    records::finish_record_list(cells, summary.rows);
    rows = summary.rows;
    finished = true;
  }
  void download_aborted() override { close_line(); }

  // Ends the progress line before anything else is printed.
  void close_line() { line_.close(); }

  Workbook book;
  records::DataCallSequence* sequence = nullptr;
  std::function<void()> block_done;
  int blocks_read = 0;  // from the line, not from the journal
  int rows = 0;
  int too_many_rows = 0;
  bool finished = false;

 private:
  ProgressLine line_;
  bool xls_;
};

}  // namespace

int verb_records(RequestCycle& link, const QStringList& args, QTextStream& out, QTextStream& err,
                 bool progress, const QString& template_path, const JournalChoice& journal_choice) {
  const RecordsArguments a = parse(args);
  if (a.resume && journal_choice.path.isEmpty())
    throw UsageError{QStringLiteral("records: --resume needs the journal")};
  const FileType type = file_type_for_path(a.path);

  QString note;
  Workbook start = records::start_record_list(
      template_path.isEmpty() ? records::record_template_path() : template_path, &note);
  if (!note.isEmpty()) err << "pqlink: no record template, blank list: " << note << Qt::endl;

  ListView view(std::move(start), err, progress, type == FileType::Excel97);
  RecordsPrompter prompter(err, a.retries, [&view] { view.close_line(); });
  records::DownloadOptions options;
  options.cycle = link.options();
  VerbKeeper keeper(journal_choice, err);
  // The journal hears of each block before the list does.
  records::DownloadJournal journaled(keeper, view);
  if (a.resume && keeper.journal()) {
    options.resume = journaled.resume();
    if (options.resume)
      err << "pqlink: resuming run " << journaled.resumed_run() << " after "
          << options.resume->blocks.size() << " blocks kept" << Qt::endl;
    else
      err << "pqlink: nothing to resume, from the first record" << Qt::endl;
  }
  records::DataCallSequence sequence(ViewChannel<records::DownloadView>(journaled), options);
  view.sequence = &sequence;
  view.block_done = [&prompter] { prompter.block_read(); };
  run_headless(link, sequence, prompter);

  if (view.too_many_rows > 0) {
    err << "pqlink: " << too_many_rows_for_xls_message(view.too_many_rows) << Qt::endl;
    return 1;
  }
  // Stopped (pqlink's signals set the link's stop flag): the records read so
  // far are written, as the window's list keeps them after "停止".
  const bool stopped = !view.finished && link.link().stop_requested();
  if (!view.finished && !stopped) return 1;  // the prompter has said why
  if (stopped) {
    records::SheetCells cells(view.book);
    records::finish_record_list(cells, view.rows);
  }
  QString error;
  if (!write_workbook(view.book, a.path, type, &error)) {
    err << "pqlink: cannot write " << a.path << ": " << error << Qt::endl;
    return 1;
  }
  out << "records " << view.rows << ", written " << a.path;
  if (a.resume) out << ", blocks read " << view.blocks_read;
  out << Qt::endl;
  return 0;
}

}  // namespace pq
