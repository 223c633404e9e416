// The read and write sequences against the in-process pqsim: what goes on the
// wire (pqsim's write log), what the controls receive, the failure count, the
// question after the 5th failure and Cancel; a read stopped half-way as the
// journal keeps it.
#include <gtest/gtest.h>

#include "link/codec.h"
#include "params/params_capture.h"
#include "params/read_sequence.h"
#include "params/recording_view.h"
#include "params/write_sequence.h"
#include "support/sequence_harness.h"

namespace pq::params {
namespace {

using test::SequenceHarness;
using Action = ControlUpdate::Action;

// Short replies timer: a silent instrument fails quickly.
CycleOptions quick() {
  CycleOptions o;
  o.reply_timeout_ms = 30;
  return o;
}

std::vector<sim::WriteRecord> write_log(SequenceHarness& h) {
  return h.instrument->with_model([](sim::RegisterModel& m) { return m.write_log(); });
}

QByteArray wire_bytes(const ValueSlot& slot, double value) {
  return slot.wire == WireKind::Int32 ? long_to_bytes(static_cast<std::int32_t>(value))
                                      : float_to_bytes(static_cast<float>(value));
}

double model_value(SequenceHarness& h, const ValueSlot& slot) {
  return h.instrument->with_model([&](sim::RegisterModel& m) {
    return slot.wire == WireKind::Int32 ? double(m.parameters().int_at(slot.reg))
                                        : double(m.parameters().float_at(slot.reg));
  });
}

Selection rows(std::initializer_list<int> list) {
  Selection s{};
  for (int r : list) s[r] = true;
  return s;
}

TEST(ReadSequence, WholeTableIntoTheControls) {
  SequenceHarness h;
  RecordingView view;
  ReadSequence read(ViewChannel<ParamsView>(view), whole_table());
  h.run(read);

  EXPECT_EQ(h.prompter.texts(), QStringList{"成功!"});
  EXPECT_EQ(read.failed(), 0);
  // Page select, nine identity fields, 69 values.
  EXPECT_EQ(h.requests(), 1 + 9 + 69);
  // The identity as received: "H1.03 " keeps its trailing space.
  EXPECT_EQ(view.identity, QString::fromUtf8("仪表型号:PQA-30软件版本:V2.105硬件版本:H1.03 "
                                             "扩展功能1:HARM50扩展功能2:REC64K扩展功能5:RS485 "
                                             "扩展功能6:TCP   扩展功能7:------扩展功能8:------"));
  ASSERT_EQ(view.updates.size(), value_slots().size());
  for (const auto& [slot, update] : view.updates) {
    ASSERT_TRUE(update.value.has_value()) << slot->reg;
    EXPECT_EQ(*update.value, model_value(h, *slot)) << slot->reg;
  }
  // What the controls show, by kind.
  EXPECT_EQ(view.last[66].text, "1.0");             // FloatText
  EXPECT_EQ(view.last[76].action, Action::Select);  // ListPosition: "1秒"
  EXPECT_EQ(view.last[76].number, 4);
  EXPECT_EQ(view.last[84].number, 0);  // CodedList code 1
  EXPECT_EQ(view.last[90].text, "3");  // IntegerText
  EXPECT_EQ(view.last[128].action, Action::SetState);
  EXPECT_EQ(view.last[128].number, 1);
  EXPECT_EQ(view.last[130].text, "253.0");
  EXPECT_EQ(view.last[156].text, "-600.0");
  // Progress counts rows, not values.
  EXPECT_EQ(view.progress.first(), "召测:");
  EXPECT_EQ(view.progress.size(), 1 + 45);
  EXPECT_EQ(view.progress.last(), QString::fromUtf8("召测：已处理 45条参数！"));
  EXPECT_FALSE(view.progress_shown);
  EXPECT_TRUE(write_log(h).size() == 1);  // the page select only
}

TEST(ReadSequence, NothingSelectedStillSelectsThePageAndReadsTheIdentity) {
  SequenceHarness h;
  RecordingView view;
  ReadSequence read(ViewChannel<ParamsView>(view), Selection{});
  h.run(read);
  EXPECT_EQ(h.requests(), 1 + 9);
  EXPECT_TRUE(view.identity.startsWith(QString::fromUtf8("仪表型号:PQA-30")));
  EXPECT_TRUE(view.updates.empty());
  EXPECT_EQ(h.prompter.texts(), QStringList{"成功!"});
}

TEST(ReadSequence, ValuesThatFailAreLeftEmptyAndCounted) {
  SequenceHarness h;
  RecordingView view;
  // The instrument answers the page select and the identity, then falls silent.
  view.on_identity = [&] { h.instrument->update_faults([](auto& f) { f.silent = true; }); };
  ReadSequence read(ViewChannel<ParamsView>(view), rows({0, 12, 13}), quick());
  h.run(read);
  EXPECT_EQ(read.failed(), 5);
  EXPECT_EQ(h.prompter.texts(), QStringList{"召测参数：5个参数失败!"});
  EXPECT_EQ(h.requests(), 1 + 9 + 5 * 3);  // three attempts each
  ASSERT_EQ(view.updates.size(), 5u);
  for (const auto& [slot, update] : view.updates) {
    EXPECT_EQ(update.action, Action::Clear) << slot->reg;  // no fabricated 0
    EXPECT_FALSE(update.value.has_value());
  }
  EXPECT_EQ(view.progress.last(), QString::fromUtf8("召测：已处理 3条参数！"));
}

TEST(ReadSequence, AReadStoppedHalfWayIsKeptWithWhatItReadMarkedUnfinished) {
  SequenceHarness h;
  RecordingView view;
  std::vector<QByteArray> kept;
  params::ParamsCapture capture(view, [&](const QByteArray& whole) { kept.push_back(whole); });
  view.on_progress = [&](const QString& text) {
    if (text.contains("已处理 2条")) h.stop = true;
  };
  ReadSequence read(ViewChannel<ParamsView>(capture), preset_selection(Preset::Usual));
  h.run(read);
  EXPECT_FALSE(read.finished());
  ASSERT_EQ(kept.size(), 1u);
  const auto doc = params::parse_params_capture(kept[0]);
  ASSERT_TRUE(doc);
  EXPECT_FALSE(doc->finished);
  EXPECT_EQ(doc->identity, view.identity);
  // Everything the view was shown, nothing after: the words as the
  // instrument holds them, the values as shown.
  ASSERT_GE(view.updates.size(), 2u);
  ASSERT_EQ(doc->values.size(), view.updates.size());
  for (std::size_t k = 0; k < doc->values.size(); ++k) {
    const auto& [slot, update] = view.updates[k];
    EXPECT_EQ(doc->values[k].reg, slot->reg);
    EXPECT_EQ(doc->values[k].words, wire_bytes(*slot, model_value(h, *slot)));
    EXPECT_EQ(doc->values[k].value, update.value);
    EXPECT_EQ(doc->values[k].shown, params::shown_text(*slot, update));
  }
}

TEST(ReadSequence, PageSelectFailureStopsBeforeAnythingElse) {
  sim::SimConfig config;
  config.faults.silent = true;
  SequenceHarness h(config);
  RecordingView view;
  ReadSequence read(ViewChannel<ParamsView>(view), whole_table(), quick());
  h.run(read);
  EXPECT_EQ(h.prompter.texts(), QStringList{"锁定0页数据失败！"});
  EXPECT_EQ(h.requests(), 1);
  EXPECT_TRUE(view.identity.isEmpty());
  EXPECT_TRUE(view.progress.isEmpty());
}

// Every visible row with a value of its own, different from the factory settings.
ParamSnapshot edited_snapshot() {
  ParamSnapshot s;
  s.selected = preset_selection(Preset::All);
  for (int r = 0; r < kAlarmRows; ++r)
    s.alarms[r] = {r % 3, QString::number(100 + r) + ".5", QString::number(-r) + ".25"};
  for (const SettingRow& row : setting_rows()) {
    EditorState& e = s.editors[row.index - kFirstSettingRow];
    if (row.is_list()) {
      e.position = int(row.entries.size()) - 1;
      e.text = row.entries[e.position];
    } else {
      e.text = QString::number(row.index) + (row.kind == EditorKind::FloatText ? ".75" : "");
    }
  }
  return s;
}

TEST(WriteSequence, EverySelectedValueGoesOutInOrderAfterThePageSelect) {
  SequenceHarness h;
  // A record download left a record page locked: the write must reach page 0.
  RequestCycle(h.link).lock_set(1);
  h.instrument->with_model([](sim::RegisterModel& m) { m.clear_write_log(); });

  RecordingView view;
  const WritePlan plan = plan_writes(edited_snapshot());
  WriteSequence write(ViewChannel<ParamsView>(view), plan);
  h.run(write);

  EXPECT_EQ(h.prompter.texts(), QStringList{"成功!"});
  const std::vector<sim::WriteRecord> log = write_log(h);
  ASSERT_EQ(log.size(), 1 + plan.writes.size());
  EXPECT_EQ(log[0].first, 0);
  EXPECT_EQ(log[0].data, QByteArray(4, '\0'));
  for (std::size_t n = 0; n < plan.writes.size(); ++n) {
    const PlannedWrite& w = plan.writes[n];
    ASSERT_TRUE(w.value.ok()) << w.slot->reg;
    EXPECT_EQ(log[n + 1].first, w.slot->reg);
    EXPECT_EQ(log[n + 1].data, wire_bytes(*w.slot, *w.value.value)) << w.slot->reg;
    EXPECT_TRUE(log[n + 1].accepted());
  }
  // Registers in the order alarms (enable, upper, lower), then settings; no hidden row.
  EXPECT_EQ(log[1].first, 128);
  EXPECT_EQ(log[2].first, 130);
  EXPECT_EQ(log.back().first, 208);
  for (const auto& record : log) {
    const ValueSlot* slot = slot_for_register(record.first);
    ASSERT_TRUE(slot != nullptr || record.first == 0) << record.first;
    if (slot) {
      EXPECT_TRUE(row_shown(slot->row)) << record.first;
    }
  }
  // Progress after every row, ticked or not; counts the written rows.
  EXPECT_EQ(view.progress.first(), "设置:");
  EXPECT_EQ(view.progress.size(), 1 + 45);
  EXPECT_EQ(view.progress.last(), QString::fromUtf8("设置：已处理 31条参数！"));

  // Read back: the controls show what was written.
  RecordingView after;
  ReadSequence read(ViewChannel<ParamsView>(after), preset_selection(Preset::All));
  h.run(read);
  EXPECT_EQ(after.last[128 + 6 * 4].number, 4 % 3);  // enable
  EXPECT_EQ(after.last[130 + 6 * 4].text, "104.5");
  EXPECT_EQ(after.last[132 + 6 * 4].text, "-4.25");
  EXPECT_EQ(after.last[66].text, "13.75");
  EXPECT_EQ(after.last[90].text, "25");
  EXPECT_EQ(after.last[106].number, 4);  // "外接传感器"
  EXPECT_EQ(after.last[200].text, "40");
}

TEST(WriteSequence, NothingSelectedSendsOnlyThePageSelect) {
  SequenceHarness h;
  RecordingView view;
  WriteSequence write(ViewChannel<ParamsView>(view), plan_writes(ParamSnapshot{}));
  h.run(write);
  EXPECT_EQ(h.prompter.texts(), QStringList{"成功!"});
  EXPECT_EQ(h.requests(), 1);
  ASSERT_EQ(write_log(h).size(), 1u);
  EXPECT_EQ(view.progress.last(), QString::fromUtf8("设置：已处理 0条参数！"));
}

TEST(WriteSequence, ValuesWithoutANumberAreNotSentAndCountAsFailedButNotAsLineFailures) {
  SequenceHarness h;
  ParamSnapshot s;
  s.selected = rows({0, 12, 13, 25});
  s.alarms[0] = {std::nullopt, "", "abc"};  // enable unknown after a failed read, empty, letters
  s.editors[0] = {"typed", -1};             // list without a selection
  s.editors[1] = {"1e39", -1};              // beyond float32
  s.editors[25 - kFirstSettingRow] = {"7.5", -1};  // the one good value
  RecordingView view;
  // Five refused values: counted in the closing message, but the line has
  // not failed, so the question about it never comes.
  WriteSequence write(ViewChannel<ParamsView>(view), plan_writes(s));
  h.run(write);
  EXPECT_EQ(h.prompter.texts(), (QStringList{"设置参数：5个参数失败!"}));
  const std::vector<sim::WriteRecord> log = write_log(h);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1].first, 90);
  EXPECT_EQ(log[1].data, long_to_bytes(8));
  EXPECT_EQ(write.failed(), 5);
  EXPECT_FALSE(write.cancelled());
}

TEST(WriteSequence, RefusedValuesAddToTheClosingCountOnlyWhenTheLineFailsToo) {
  SequenceHarness h;
  RecordingView view;
  // Page 0 is selected, then the instrument falls silent.
  view.on_progress = [&](const QString& text) {
    if (text == "设置:") h.instrument->update_faults([](auto& f) { f.silent = true; });
  };
  ParamSnapshot s = edited_snapshot();
  s.selected = preset_selection(Preset::Usual);  // 16 rows, one value each
  // Two of them refused before sending: the question still waits for five
  // failures of the line, and the closing message counts all of them.
  s.editors[0] = {"typed", -1};
  s.editors[1] = {"1e39", -1};
  h.prompter.script({PromptAnswer::Cancel});
  WriteSequence write(ViewChannel<ParamsView>(view), plan_writes(s), quick());
  h.run(write);
  EXPECT_EQ(h.prompter.texts(), (QStringList{"通讯失败：5次,继续吗？", "设置参数：7个参数失败!"}));
  EXPECT_EQ(h.requests(), 1 + 5);
}

struct FailCase {
  const char* name;
  std::initializer_list<PromptAnswer> answers;
  QStringList questions;
  int sent;  // writes that left the program
  QString closing;
};

TEST(WriteSequence, SilentInstrumentAsksAfterTheFifthFailureAndCancelStopsEveryWrite) {
  const FailCase cases[] = {
      {"cancel at 5",
       {PromptAnswer::Cancel},
       {"通讯失败：5次,继续吗？"},
       5,
       "设置参数：5个参数失败!"},
      {"go on at 5, cancel at 11",
       {PromptAnswer::Ok, PromptAnswer::Cancel},
       {"通讯失败：5次,继续吗？", "通讯失败：11次,继续吗？"},
       11,
       "设置参数：11个参数失败!"},
      {"go on every time",
       {PromptAnswer::Ok, PromptAnswer::Ok, PromptAnswer::Ok},
       {"通讯失败：5次,继续吗？", "通讯失败：11次,继续吗？"},
       16,
       "设置参数：16个参数失败!"},
  };
  for (const FailCase& c : cases) {
    SCOPED_TRACE(c.name);
    SequenceHarness h;
    h.prompter.script(c.answers);
    RecordingView view;
    // Page 0 is selected, then the instrument falls silent.
    view.on_progress = [&](const QString& text) {
      if (text == "设置:") h.instrument->update_faults([](auto& f) { f.silent = true; });
    };
    ParamSnapshot s = edited_snapshot();
    s.selected = preset_selection(Preset::Usual);  // 16 rows, one value each
    WriteSequence write(ViewChannel<ParamsView>(view), plan_writes(s), quick());
    h.run(write);
    QStringList expected = c.questions;
    expected << c.closing;
    EXPECT_EQ(h.prompter.texts(), expected);
    EXPECT_EQ(h.requests(), 1 + c.sent);
    // After Cancel the rest is walked: the progress still reaches every row.
    EXPECT_EQ(view.progress.last(), QString::fromUtf8("设置：已处理 16条参数！"));
  }
}

TEST(WriteSequence, PageSelectFailureWritesNothing) {
  sim::SimConfig config;
  config.faults.silent = true;
  SequenceHarness h(config);
  RecordingView view;
  WriteSequence write(ViewChannel<ParamsView>(view), plan_writes(edited_snapshot()), quick());
  h.run(write);
  EXPECT_EQ(h.prompter.texts(), QStringList{"锁定0页数据失败！"});
  EXPECT_EQ(h.requests(), 1);
}

TEST(WriteSequence, StopEndsItWithoutAClosingMessage) {
  SequenceHarness h;
  RecordingView view;
  view.on_progress = [&](const QString& text) {
    if (text.contains("已处理 2条")) h.stop = true;
  };
  ParamSnapshot s = edited_snapshot();
  s.selected = preset_selection(Preset::Usual);
  WriteSequence write(ViewChannel<ParamsView>(view), plan_writes(s));
  h.run(write);
  EXPECT_TRUE(h.prompter.texts().isEmpty());
  EXPECT_EQ(write_log(h).size(), 1u + 2);
  EXPECT_FALSE(write.finished());
}

}  // namespace
}  // namespace pq::params
