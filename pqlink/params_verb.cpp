/*
 * Reads the instrument's parameters into a file, writes a file's values to the instrument, or
 * lists where the two differ, without a window. verb_params picks the action; write and diff load
 * their file before the link is used. A Run ties together the view that collects values and the
 * prompter that answers questions, and run_headless drives a ReadSequence or WriteSequence against
 * it. Reads pass through a ParamsCapture on the way to the view, which puts them in the journal;
 * afterwards the results are taken from the view's map.
 */
#include "pqlink/params_verb.h"

#include <map>

#include "params/config_file.h"
#include "params/params_capture.h"
#include "params/read_sequence.h"
#include "params/write_sequence.h"
#include "pqlink/headless.h"
#include "pqlink/progress_line.h"

namespace pq {

namespace {

using namespace pq::params;

// Collects what a read shows, and the progress texts on a terminal.
class TerminalView final : public ParamsView {
 public:
  TerminalView(QTextStream& err, bool progress)
      : line_(err, progress, ProgressLine::Style::Cleared, 0) {}
  void transfer_progress(const QString& text) override { line_.show(text); }
  void transfer_over() override { end_line(); }
  // Messages go on a line of their own.
  void end_line() { line_.close(); }
  void identity_read(const QString& line) override { identity = line; }
  // Keyed by the slot's address, so lookups must use the same ValueSlot objects as the sequence. A
  // later reading of a slot replaces the earlier one.
  void value_read(const ValueSlot* slot, const ControlUpdate& update) override {
    values[slot] = update.value;
  }

  QString identity;
  std::map<const ValueSlot*, std::optional<double>> values;

 private:
  ProgressLine line_;
};

// Ends the progress line before passing a question on, so the question does not land on the
// progress text. It holds references only: view and console must outlive it.
class ConsoleAfterProgress final : public Prompter {
 public:
  ConsoleAfterProgress(TerminalView& view, Prompter& console) : view_(view), console_(console) {}
  PromptAnswer ask(const Prompt& prompt) override {
    view_.end_line();
    return console_.ask(prompt);
  }

 private:
  TerminalView& view_;
  Prompter& console_;
};

// One read or write without a window: messages on stderr, the question after
// the 5th failure answered "no" unless --keep-going says go on.
struct Run {
  Run(QTextStream& err, bool progress, bool keep_going)
      : view(err, progress),
        console(err, keep_going ? PromptAnswer::Ok : PromptAnswer::Cancel),
        prompter(view, console) {}
  TerminalView view;
  ConsolePrompter console;
  // Declared last because it refers to the two members above, which must be built first.
  ConsoleAfterProgress prompter;
};

// A read of `selected` shown in `run`'s view, kept whole as a params run in
// the chosen journal (when it can be had; else the read goes on without).
struct ReadDone {
  bool page_selected = false;
  int failed = 0;
};

// The sequence reports to the capture, which serves both run.view and the keeper. These three end
// with this call, while the values stay in run.view for the caller.
ReadDone journaled_read(RequestCycle& link, Run& run, const Selection& selected,
                        const JournalChoice& choice, QTextStream& err) {
  VerbKeeper keeper(choice, err);
  params::ParamsCapture capture(run.view, keeper);
  ReadSequence sequence(ViewChannel<ParamsView>(capture), selected, link.options());
  run_headless(link, sequence, run.prompter);
  return {sequence.page_selected(), sequence.failed()};
}

// A file that cannot be read or parsed is a usage error.
Config load(const QString& path) {
  QString error;
  std::optional<Config> config = read_config_file(path, &error);
  if (!config) throw UsageError{QStringLiteral("params: %1: %2").arg(path, error)};
  return *config;
}

int params_read(RequestCycle& link, const QString& path, QTextStream& out, QTextStream& err,
                bool progress, const JournalChoice& journal) {
  Run run(err, progress, false);
  const ReadDone read = journaled_read(link, run, whole_table(), journal, err);
  if (!read.page_selected) return 1;  // the message is out already
  std::vector<ReadValue> values;
  // Goes over the whole table, so a slot without a reading still gets an entry: operator[] gives
  // an empty optional for it. The size printed below therefore counts slots, not successful reads.
  for (const ValueSlot& slot : value_slots()) values.push_back({&slot, run.view.values[&slot]});
  QString error;
  if (!write_config_file(path, format_config(run.view.identity, values), &error)) {
    err << "pqlink: cannot write " << path << ": " << error << Qt::endl;
    return 1;
  }
  out << "values " << values.size() << ", failed " << read.failed << ", written " << path
      << Qt::endl;
  // The file has been written by now even if some values failed; only the status tells a partial
  // read from a full one.
  if (read.failed > 0) {
    err << "pqlink: " << read.failed << " values could not be read; " << path
        << " keeps them as comments" << Qt::endl;
    return 1;
  }
  return 0;
}

int params_write(RequestCycle& link, const QString& path, bool keep_going, QTextStream& out,
                 QTextStream& err, bool progress) {
  const Config config = load(path);
  Run run(err, progress, keep_going);
  // Reports straight to the view, with no capture in between, so nothing goes into the journal.
  WriteSequence sequence(ViewChannel<ParamsView>(run.view), plan_from_config(config),
                         link.options());
  run_headless(link, sequence, run.prompter);
  if (!sequence.page_selected()) return 1;  // the message is out already
  int written = 0, skipped = 0;
  for (const WriteSequence::Done& done : sequence.done()) {
    if (done.result == WriteSequence::Result::Written) ++written;
    if (done.result == WriteSequence::Result::Skipped) ++skipped;
    if (done.result == WriteSequence::Result::Failed)
      err << "pqlink: write failed: " << done.slot->reg << ' ' << done.slot->caption << ": "
          << done.why << Qt::endl;
  }
  out << "values " << config.values.size() << ", written " << written << ", failed "
      << sequence.failed() << ", not sent after stopping " << skipped << Qt::endl;
  // Values left unsent count against the result as well: 8 written, 0 failed and 2 skipped still
  // returns 1.
  return sequence.failed() > 0 || skipped > 0 ? 1 : 0;
}

int params_diff(RequestCycle& link, const QString& path, QTextStream& out, QTextStream& err,
                bool progress, const JournalChoice& journal) {
  const Config config = load(path);
  Selection selected{};
  // Only the rows named in the file are read from the instrument.
  for (const ConfigValue& v : config.values) selected[v.slot->row] = true;
  Run run(err, progress, false);
  if (!journaled_read(link, run, selected, journal, err).page_selected)
    return 1;  // the message is out already
  int differing = 0;
  for (const ConfigValue& v : config.values) {
    // Empty when no valid value came back; that counts as a difference and is shown as "(no valid
    // reply)".
    const std::optional<double> now = run.view.values[v.slot];
    // Compared as the slot's wire type, not as plain doubles.
    if (now && same_wire_value(v.value, *now, v.slot->wire)) continue;
    ++differing;
    out << v.slot->reg << ' ' << wire_name(v.slot->wire) << " file "
        << config_value_text(v.value, v.slot->wire) << " instrument "
        << (now ? config_value_text(*now, v.slot->wire) : QStringLiteral("(no valid reply)"))
        << "  # " << v.slot->caption << '\n';
  }
  out.flush();
  // 0 means that each value in the file matched, so a script can test the status alone.
  return differing > 0 ? 1 : 0;
}

}  // namespace

int verb_params(RequestCycle& link, const QStringList& args, QTextStream& out, QTextStream& err,
                bool progress, const JournalChoice& journal) {
  const QString usage =
      QStringLiteral("params read FILE | params write FILE [--keep-going] | params diff FILE");
  if (args.size() < 2) throw UsageError{usage};
  const QString& action = args[0];
  const QString& path = args[1];
  if (action == QLatin1String("read") && args.size() == 2)
    return params_read(link, path, out, err, progress, journal);
  if (action == QLatin1String("diff") && args.size() == 2)
    return params_diff(link, path, out, err, progress, journal);
  // A third word is accepted only if it is --keep-going, so the size alone tells params_write
  // whether it was given.
  if (action == QLatin1String("write") &&
      (args.size() == 2 || (args.size() == 3 && args[2] == QLatin1String("--keep-going"))))
    return params_write(link, path, args.size() == 3, out, err, progress);
  throw UsageError{usage};
}

}  // namespace pq
