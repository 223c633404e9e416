// The parameter window offscreen on the application session, against the
// virtual instrument in this process: its state on opening, the presets, a
// read into the controls and a write of edited controls checked in the
// instrument, a failed read that leaves the controls empty and writes
// nothing, and closing while a read runs. Each read is kept whole in the
// session's measurement journal: the instrument's register words and what
// the controls show.
#include "params/frm_qt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <cstring>

#include "params/params_capture.h"
#include "session/run.h"
#include "session/session.h"
#include "sim/sim_peer.h"
#include "support/message_boxes.h"

namespace pq::params {
namespace {

// Texts of the message boxes open now; answered with `button` when given.
QStringList message_texts(QMessageBox::StandardButton button = QMessageBox::NoButton) {
  return test::open_box_texts(button);
}

class ParamWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app::SessionOptions o;
    o.settings_path = dir_.filePath(QStringLiteral("para.vts"));
    o.list_ports = [] { return std::vector<SerialPortEntry>{{1, QStringLiteral("/dev/pq-test")}}; };
    o.peer = instrument_;
    o.cycle.reply_timeout_ms = 60;
    o.journal_path = dir_.filePath(QStringLiteral("journal.sqlite"));
    session_ = std::make_unique<app::Session>(std::move(o));
    window_ = new frm_qt(*session_);
    window_->show();
  }
  void TearDown() override {
    message_texts(QMessageBox::Ok);
    delete window_.data();
    session_.reset();
  }

  template <typename W>
  W* control(const QString& name) {
    W* w = window_->findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name.toStdString();
    return w;
  }
  QComboBox* editor(int n) { return control<QComboBox>(QStringLiteral("Combo2(%1)").arg(n)); }
  QCheckBox* selection(int i) { return control<QCheckBox>(QStringLiteral("Check2(%1)").arg(i)); }
  QLineEdit* text_box(int n) { return control<QLineEdit>(QStringLiteral("Text1(%1)").arg(n)); }
  QPushButton* button(const char* name) { return control<QPushButton>(QString::fromUtf8(name)); }

  // Clicks `name`, answers the messages in `answers` order as they come
  // (their texts are collected), and waits for the sequence to return.
  QStringList run(const char* name, std::vector<QMessageBox::StandardButton> answers = {}) {
    button(name)->click();
    const std::shared_ptr<app::Run> started = window_->run();
    EXPECT_TRUE(started && started->running());
    QSignalSpy finished(started.get(), &app::Run::finished);
    EXPECT_FALSE(button("CurtButton1(0)")->isEnabled());  // no second start meanwhile
    EXPECT_FALSE(button("CurtButton1(1)")->isEnabled());
    QStringList seen;
    answers.push_back(QMessageBox::Ok);  // the closing message
    for (QMessageBox::StandardButton answer : answers) {
      QStringList now;
      EXPECT_TRUE(QTest::qWaitFor([&] { return !(now = message_texts()).isEmpty(); }, 60000));
      message_texts(answer);
      seen << now;
    }
    EXPECT_TRUE(finished.count() > 0 || finished.wait(60000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(QTest::qWaitFor([&] { return button("CurtButton1(0)")->isEnabled(); }, 10000));
    return seen;
  }

  template <typename T>
  T model(std::function<T(const sim::RegisterModel&)> look) {
    return instrument_->with_model([&](sim::RegisterModel& m) { return look(m); });
  }
  // The instrument answers the next write (the page select), then falls silent.
  void silent_after_page_select() {
    instrument_->with_model([this](sim::RegisterModel& m) {
      m.set_write_listener([this](const sim::WriteRecord&) {
        instrument_->update_faults([](sim::FaultSettings& f) { f.silent = true; });
      });
      return 0;
    });
  }

  // The parameter reads kept in the journal, oldest first.
  std::vector<std::pair<journal::RunSummary, params::ParamsCaptureDoc>> kept_reads() {
    std::vector<std::pair<journal::RunSummary, params::ParamsCaptureDoc>> reads;
    journal::Journal* j = session_->journal().journal();
    EXPECT_TRUE(j);
    if (!j) return reads;
    for (const journal::RunSummary& run : j->runs()) {
      EXPECT_EQ(run.kind, params::kParamsRun);
      const std::vector<journal::Capture> captures = j->captures(run.id);
      EXPECT_EQ(captures.size(), 1u);
      if (captures.size() != 1) continue;
      EXPECT_EQ(captures[0].what, params::kParamsCapture);
      const auto doc = params::parse_params_capture(captures[0].payload);
      EXPECT_TRUE(doc);
      if (doc) reads.emplace_back(run, *doc);
    }
    return reads;
  }

  QTemporaryDir dir_;
  std::shared_ptr<sim::SimPeer> instrument_ = std::make_shared<sim::SimPeer>();
  std::unique_ptr<app::Session> session_;
  QPointer<frm_qt> window_;
};

TEST_F(ParamWindowTest, OpensWithItsCaptionFirstEntriesAndTheUsualSelection) {
  EXPECT_EQ(window_->windowTitle(), QString::fromUtf8("仪表参数设置 []"));
  EXPECT_EQ(window_->size(), QSize(896, 520));
  EXPECT_EQ(window_->minimumSize(), window_->maximumSize());
  EXPECT_EQ(editor(5)->currentText(), QString::fromUtf8("三相四线，三元件"));
  EXPECT_EQ(editor(14)->currentText(), " 3");
  EXPECT_EQ(editor(32)->currentIndex(), 0);  // every list editor gets its first entry
  EXPECT_EQ(editor(11)->currentIndex(), 0);
  for (int n : {2, 3, 4, 29, 33}) EXPECT_TRUE(editor(n)->currentText().isEmpty()) << n;
  // List editors take no typing; the number editors do.
  for (int n : {1, 7, 11, 28, 32}) EXPECT_FALSE(editor(n)->isEditable()) << n;
  for (int n : {2, 5, 14, 29, 33}) EXPECT_TRUE(editor(n)->isEditable()) << n;
  EXPECT_TRUE(text_box(0)->text().isEmpty());
  EXPECT_FALSE(control<QLabel>("Label2(1)")->isVisible());
  EXPECT_TRUE(control<QRadioButton>("Option1(0)")->isChecked());
  // Hidden rows are hidden; the reset controls too.
  for (const char* name : {"Check2(7)", "Check2(17)", "Combo2(6)", "Label2(21)", "Text1(8)",
                           "CurtButton1(2)", "Combo2(0)"})
    EXPECT_FALSE(window_->findChild<QWidget*>(name)->isVisible()) << name;
  EXPECT_TRUE(editor(18)->isVisible());
  EXPECT_EQ(editor(18)->mapTo(window_, QPoint()), editor(19)->mapTo(window_, QPoint()));

  auto ticked = [&] {
    std::vector<int> rows;
    for (int i = 0; i < kRowCount; ++i)
      if (selection(i)->isChecked()) rows.push_back(i);
    return rows;
  };
  EXPECT_EQ(ticked(),
            (std::vector<int>{12, 13, 14, 15, 16, 18, 19, 20, 21, 24, 25, 29, 33, 34, 36, 37}));
  QTest::mouseClick(control<QRadioButton>("Option1(2)"), Qt::LeftButton);
  EXPECT_EQ(ticked().size(), 31u);
  EXPECT_TRUE(selection(10)->isChecked());
  EXPECT_FALSE(selection(8)->isChecked());
  QTest::mouseClick(control<QRadioButton>("Option1(0)"), Qt::LeftButton);
  EXPECT_FALSE(selection(0)->isChecked());
  QTest::mouseClick(control<QRadioButton>("Option1(1)"), Qt::LeftButton);
  EXPECT_TRUE(ticked().empty());
}

TEST_F(ParamWindowTest, ReadsIntoTheControlsAndWritesTheEditedValues) {
  QTest::mouseClick(control<QRadioButton>("Option1(2)"), Qt::LeftButton);
  EXPECT_EQ(run("CurtButton1(0)"), QStringList{"成功!"});
  EXPECT_EQ(editor(2)->currentText(), "1.0");
  EXPECT_EQ(editor(7)->currentIndex(), 4);  // "1秒"
  EXPECT_EQ(editor(14)->currentText(), "3");
  EXPECT_EQ(text_box(0)->text(), "253.0");
  EXPECT_EQ(text_box(32)->text(), "207.0");
  EXPECT_TRUE(control<QCheckBox>("Check1(0)")->isChecked());
  EXPECT_TRUE(control<QLabel>("Label4")->text().contains(
      QString::fromUtf8("硬件版本:H1.03 扩展功能1:HARM50")));
  EXPECT_FALSE(control<QLabel>("Label2(1)")->isVisible());

  editor(2)->setEditText("2.5");
  text_box(0)->setText("240");
  QTest::mouseClick(control<QCheckBox>("Check1(0)"), Qt::LeftButton);
  editor(7)->setCurrentIndex(2);
  editor(14)->setEditText("7.5");
  // A record download left a record page locked.
  instrument_->with_model([](sim::RegisterModel& m) {
    m.write(0, QByteArray::fromHex("00000001"));
    m.clear_write_log();
    return 0;
  });
  EXPECT_EQ(run("CurtButton1(1)"), QStringList{"成功!"});
  EXPECT_EQ(model<float>([](auto& m) { return m.parameters().float_at(66); }), 2.5f);
  EXPECT_EQ(model<float>([](auto& m) { return m.parameters().float_at(130); }), 240.0f);
  EXPECT_EQ(model<int>([](auto& m) { return m.parameters().int_at(128); }), 0);
  EXPECT_EQ(model<int>([](auto& m) { return m.parameters().int_at(76); }), 2);
  EXPECT_EQ(model<int>([](auto& m) { return m.parameters().int_at(90); }), 8);  // halves to even
  const auto log = model<std::vector<sim::WriteRecord>>([](auto& m) { return m.write_log(); });
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front().first, 0);  // page 0 first
  EXPECT_EQ(log.size(), 1u + 9 * 3 + 22);
}

TEST_F(ParamWindowTest, AReadIsKeptWholeInTheJournalAsTheInstrumentSentItAndTheWindowShowsIt) {
  QTest::mouseClick(control<QRadioButton>("Option1(2)"), Qt::LeftButton);
  // A value the instrument holds off its factory setting, and the row of
  // another control unticked: the read keeps exactly the rows it read.
  instrument_->with_model([](sim::RegisterModel& m) {
    m.write(66, QByteArray::fromHex("3fc00000"));  // 1.5
    return 0;
  });
  selection(14)->setChecked(false);
  EXPECT_EQ(run("CurtButton1(0)"), QStringList{"成功!"});

  auto reads = kept_reads();
  ASSERT_EQ(reads.size(), 1u);
  const auto& [kept_run, doc] = reads[0];
  EXPECT_TRUE(kept_run.clean);
  EXPECT_TRUE(kept_run.end_ms.has_value());
  EXPECT_TRUE(doc.finished);
  EXPECT_EQ(doc.failed, 0);
  EXPECT_EQ(doc.identity, control<QLabel>("Label4")->text());

  std::vector<const ValueSlot*> read_slots;
  for (const ValueSlot& slot : value_slots())
    if (selection(slot.row)->isChecked()) read_slots.push_back(&slot);
  ASSERT_EQ(doc.values.size(), read_slots.size());
  EXPECT_EQ(read_slots.size(), 9u * 3 + 22 - 1);
  bool saw_changed = false;
  for (std::size_t k = 0; k < read_slots.size(); ++k) {
    const ValueSlot& slot = *read_slots[k];
    const params::ParamsCaptureValue& v = doc.values[k];
    SCOPED_TRACE(slot.caption.toStdString());
    EXPECT_EQ(v.reg, slot.reg);
    EXPECT_EQ(v.caption, slot.caption);
    // The words as the instrument holds them.
    const QByteArray words = model<QByteArray>([&](const sim::RegisterModel& m) {
      QByteArray w;
      for (int r : {slot.reg, slot.reg + 1}) {
        const std::uint16_t word = m.parameters().word(r);
        w.append(char(word >> 8)).append(char(word & 0xff));
      }
      return w;
    });
    EXPECT_EQ(v.words, words);
    // The value is those words read as the register's kind.
    const quint32 bits = qFromBigEndian<quint32>(words.constData());
    float as_float;
    std::memcpy(&as_float, &bits, 4);
    ASSERT_TRUE(v.value);
    EXPECT_EQ(*v.value, slot.wire == WireKind::Float32 ? double(as_float)
                                                       : double(static_cast<qint32>(bits)));
    saw_changed = saw_changed || (slot.reg == 66 && *v.value == 1.5);
    // The text is what the control shows now.
    ASSERT_TRUE(v.shown);
    const int r = slot.row;
    switch (slot.field) {
      case Field::Enable: {
        const Qt::CheckState state =
            control<QCheckBox>(QStringLiteral("Check1(%1)").arg(r))->checkState();
        EXPECT_EQ(*v.shown, QString::number(state == Qt::Checked            ? 1
                                            : state == Qt::PartiallyChecked ? 2
                                                                            : 0));
        break;
      }
      case Field::Upper:
        EXPECT_EQ(*v.shown, text_box(r)->text());
        break;
      case Field::Lower:
        EXPECT_EQ(*v.shown, text_box(32 + r)->text());
        break;
      case Field::Editor:
        EXPECT_EQ(*v.shown, editor(setting_row(r).editor())->currentText());
        break;
    }
  }
  EXPECT_TRUE(saw_changed);

  // A write is not a read: nothing more is kept.
  EXPECT_EQ(run("CurtButton1(1)"), QStringList{"成功!"});
  EXPECT_EQ(kept_reads().size(), 1u);
}

TEST_F(ParamWindowTest, FailedReadLeavesControlsEmptyAndNothingOfThemIsWritten) {
  silent_after_page_select();
  const QStringList read = run("CurtButton1(0)");
  EXPECT_EQ(read, QStringList{"召测参数：16个参数失败!"});
  EXPECT_EQ(editor(1)->currentIndex(), -1);
  EXPECT_TRUE(editor(2)->currentText().isEmpty());
  EXPECT_TRUE(editor(5)->currentText().isEmpty());
  // A failed identity field shows as two spaces.
  EXPECT_TRUE(
      control<QLabel>("Label4")->text().startsWith(QString::fromUtf8("仪表型号:  软件版本:")));
  // Kept as it went: every value failed, none of them made up.
  auto reads = kept_reads();
  ASSERT_EQ(reads.size(), 1u);
  EXPECT_TRUE(reads[0].second.finished);
  EXPECT_EQ(reads[0].second.failed, 16);
  ASSERT_EQ(reads[0].second.values.size(), 16u);
  for (const params::ParamsCaptureValue& v : reads[0].second.values) {
    EXPECT_TRUE(v.words.isEmpty()) << v.reg;
    EXPECT_FALSE(v.value) << v.reg;
    EXPECT_EQ(v.shown, QString()) << v.reg;
  }

  instrument_->with_model([](sim::RegisterModel& m) {
    m.set_write_listener({});
    m.clear_write_log();
    return 0;
  });
  instrument_->update_faults([](sim::FaultSettings& f) { f.silent = false; });
  // Every selected row is empty: each counts as failed and nothing is sent;
  // the line has not failed, so no question comes before the closing count.
  const QStringList write = run("CurtButton1(1)");
  EXPECT_EQ(write, (QStringList{"设置参数：16个参数失败!"}));
  EXPECT_EQ(model<std::size_t>([](auto& m) { return m.write_log().size(); }), 1u);
}

TEST_F(ParamWindowTest, AFailedReadClearsTheEnableBoxesItHadTicked) {
  QTest::mouseClick(control<QRadioButton>("Option1(2)"), Qt::LeftButton);
  ASSERT_EQ(run("CurtButton1(0)"), QStringList{"成功!"});
  std::vector<int> ticked;
  for (const AlarmRow& alarm : alarm_rows())
    if (alarm.shown &&
        control<QCheckBox>(QStringLiteral("Check1(%1)").arg(alarm.index))->isChecked())
      ticked.push_back(alarm.index);
  ASSERT_FALSE(ticked.empty());

  // Those rows again, the instrument silent: no tick from before stays to
  // look like a value just read, and none is written back.
  QTest::mouseClick(control<QRadioButton>("Option1(1)"), Qt::LeftButton);
  for (int r : ticked) selection(r)->setChecked(true);
  silent_after_page_select();
  EXPECT_EQ(run("CurtButton1(0)"),
            QStringList{QStringLiteral("召测参数：%1个参数失败!").arg(3 * ticked.size())});
  for (int r : ticked)
    EXPECT_EQ(control<QCheckBox>(QStringLiteral("Check1(%1)").arg(r))->checkState(), Qt::Unchecked)
        << r;
  for (int r : ticked) EXPECT_FALSE(window_->snapshot().alarms[r].enable.has_value()) << r;
}

TEST_F(ParamWindowTest, ClosingStopsItsOwnRead) {
  silent_after_page_select();
  button("CurtButton1(0)")->click();
  const std::shared_ptr<app::Run> read = window_->run();
  ASSERT_TRUE(read && read->running());
  QSignalSpy finished(read.get(), &app::Run::finished);
  button("CurtButton2")->click();
  ASSERT_TRUE(finished.count() > 0 || finished.wait(30000));
  EXPECT_EQ(finished.first().first().value<app::RunOutcome>(), app::RunOutcome::Stopped);
  EXPECT_TRUE(QTest::qWaitFor([&] { return window_.isNull(); }, 10000));
  EXPECT_FALSE(session_->busy());
  EXPECT_TRUE(message_texts().isEmpty());
  // Stopped before its first value: nothing read, nothing kept.
  EXPECT_TRUE(kept_reads().empty());
}

}  // namespace
}  // namespace pq::params
