/*
 * Runs a parameter read as one straight script: page select, identity fields, then one request per
 * value of each selected row. Results go to the view as closures that hold copies. Two request
 * cycles share the link: the plain one has no gate, while the one for values is gated by
 * ParamFailures, whose count feeds the closing message. Stop is tested after each exchange, and
 * once read_started has gone out, each way out of run() also sends read_ended.
 */
#include "params/read_sequence.h"

#include <QCoreApplication>

#include "params/param_failures.h"

namespace pq::params {

namespace {

// The data bytes of a good read reply (address, function, byte count, data,
// CRC): the register words as sent.
QByteArray reply_words(const ReadResult& result) {
  // Byte 2 holds the byte count, so a reply under 3 bytes has none to read. With a count of 4,
  // bytes 3 to 6 are returned and the CRC is left behind.
  if (!result.good() || result.reply.size() < 3) return {};
  const int count = static_cast<unsigned char>(result.reply[2]);
  return result.reply.mid(3, count);
}

}  // namespace

QString page_select_failed_message() {
  return QCoreApplication::translate("pq::params", "锁定0页数据失败！");
}

QString success_message() { return QCoreApplication::translate("pq::params", "成功!"); }

QString read_closing_message(int failed) {
  if (failed == 0) return success_message();
  return QCoreApplication::translate("pq::params", "召测参数：%1个参数失败!").arg(failed);
}

PageSelect select_page_zero(RequestCycle& plain, SequenceContext& context) {
  const bool selected = plain.lock_set(0);
  // Stop is tested before the result, so that a select cut short by the user brings up no failure
  // message.
  if (context.stop_requested()) return PageSelect::Stopped;
  if (selected) return PageSelect::Selected;
  context.prompter().tell(page_select_failed_message());
  return PageSelect::Failed;
}

ReadSequence::ReadSequence(ViewChannel<ParamsView> view, Selection selected, CycleOptions options)
    : view_(view), selected_(selected), options_(options) {
  // A gate passed in by the caller is dropped. run() sets its own on a copy of the options, as it
  // points at a local of that run.
  options_.gate = nullptr;
}

void ReadSequence::run(SequenceContext& context) {
  // The page select and the identity are not parameter values: they never
  // count as failures.
  RequestCycle plain(context.link(), options_);
  const PageSelect page = select_page_zero(plain, context);
  page_selected_ = page == PageSelect::Selected;
  if (page == PageSelect::Stopped) return;
  if (page == PageSelect::Failed) {
    // Finished here means not stopped; page_selected_ tells this case from a read that ran
    // through.
    finished_ = true;
    return;
  }
  view_([](ParamsView& v) { v.read_started(); });

  QStringList fields;
  // Fields lie 3 registers apart, so field 2 starts at kIdentityFirstRegister + 6.
  for (int f = 0; f < kIdentityFields; ++f) {
    // Every byte one character, nothing trimmed.
    fields << QString::fromLatin1(plain.para_call(kIdentityFirstRegister + 3 * f));
    if (context.stop_requested()) {
      view_([](ParamsView& v) { v.read_ended(false, 0); });
      return;
    }
  }
  const QString identity = identity_line(fields);
  view_([identity](ParamsView& v) { v.identity_read(identity); });
  const QString reading = QCoreApplication::translate("pq::params", "召测:");
  view_([reading](ParamsView& v) { v.transfer_progress(reading); });

  ParamFailures failures(context.prompter());
  CycleOptions counted = options_;
  counted.gate = &failures;
  RequestCycle link(context.link(), counted);

  int handled = 0;
  for (const ValueSlot& slot : value_slots()) {
    if (!selected_[slot.row]) continue;
    const ValueKind kind = slot.wire == WireKind::Int32 ? ValueKind::Int32 : ValueKind::Float32;
    const ReadResult result = link.TX(slot.reg, kind, 2);
    if (result.outcome == Outcome::Stopped || context.stop_requested()) {
      // Copied out of the local counter, since a queued closure may run after run() has returned.
      const int failed = failures.failed();
      view_([failed](ParamsView& v) {
        v.transfer_over();
        v.read_ended(false, failed);
      });
      return;
    }
    std::optional<double> value;
    if (result.good() && !result.values.empty()) value = result.values.front();
    const ControlUpdate update = slot.field == Field::Enable ? enable_update(value)
                                 : slot.field == Field::Editor
                                     ? editor_update(setting_row(slot.row), value)
                                     : limit_update(value);
    const ValueSlot* at = &slot;
    const QByteArray words = reply_words(result);
    // One closure carries both calls, so the words reach the view directly before their value.
    view_([at, update, words](ParamsView& v) {
      v.read_words(at, words);
      v.value_read(at, update);
    });
    // A row is handled once its last value is in (an alarm row reads three).
    if (slot.field == Field::Editor || slot.field == Field::Lower) {
      ++handled;
      const QString text =
          QCoreApplication::translate("pq::params", "召测：已处理 %1条参数！").arg(handled);
      view_([text](ParamsView& v) { v.transfer_progress(text); });
    }
  }
  failed_ = failures.failed();
  finished_ = true;
  context.prompter().tell(read_closing_message(failed_));
  const int failed = failed_;
  view_([failed](ParamsView& v) {
    v.transfer_over();
    v.read_ended(true, failed);
  });
}

}  // namespace pq::params
