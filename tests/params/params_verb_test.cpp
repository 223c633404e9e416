// pqlink params: read one instrument into a file, write the file to another,
// and diff; a malformed file is refused before anything is sent.
#include "pqlink/params_verb.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "link/codec.h"
#include "link/link_core.h"
#include "sim/sim_peer.h"

namespace pq::params {
namespace {

// Runs verb_params in-process against simulated instruments and judges it by its exit code, its
// two text streams, the register model and the count of requests received. Instrument owns one
// simulator and the link to it; params() sends a verb down that link, while set() and writes() go
// straight to the model and add no request. A test seeds registers, runs verbs in turn and then
// inspects the model, so each verb meets the state the one before it left behind.
struct Instrument {
  std::shared_ptr<sim::SimPeer> peer = std::make_shared<sim::SimPeer>();
  // Declared before link, which is built on it, so that destruction in reverse order ends link
  // first.
  LinkCore core;
  std::unique_ptr<RequestCycle> link;
  Instrument() {
    core.attach_peer(peer);
    core.set_settings({1, 1, 9600});
    CycleOptions o;
    // Keeps the silent runs short: with --keep-going, 69 unanswered writes wait about 69 x 30 ms,
    // roughly two seconds.
    o.reply_timeout_ms = 30;
    link = std::make_unique<RequestCycle>(core, o);
  }
  struct Run {
    int code;
    QString out, err;
  };
  Run params(const QStringList& args) {
    QString out, err;
    QTextStream o(&out), e(&err);
    const int code = verb_params(*link, args, o, e);
    // QTextStream buffers its output, so both streams must be flushed before the strings are
    // copied into the result.
    o.flush();
    e.flush();
    return {code, out, err};
  }
  void set(int reg, const QByteArray& bytes) {
    peer->with_model([&](sim::RegisterModel& m) { return m.write(reg, bytes); });
  }
  std::vector<sim::WriteRecord> writes() {
    return peer->with_model([](sim::RegisterModel& m) { return m.write_log(); });
  }
};

// A file that cannot be opened gives an empty array, so the text checks on it fail.
QByteArray read_file(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(ParamsVerb, ReadWriteToASecondInstrumentThenNoDifference) {
  QTemporaryDir dir;
  const QString file = dir.filePath("known-good.txt");
  Instrument a, b;
  // The first instrument configured away from the factory settings, hidden rows too.
  a.set(66, float_to_bytes(1.2345f));
  a.set(84, long_to_bytes(13));          // hidden math item
  a.set(90, long_to_bytes(20000001));    // beyond float32's exact integers
  a.set(196, float_to_bytes(-0.125f));   // an alarm limit
  a.set(178, float_to_bytes(123.456f));  // hidden voltage peak alarm

  const auto read = a.params({"read", file});
  EXPECT_EQ(read.code, 0) << read.err.toStdString();
  const QString text = QString::fromUtf8(read_file(file));
  EXPECT_TRUE(text.contains(
      QString::fromUtf8("# identity: 仪表型号:PQA-30软件版本:V2.105硬件版本:H1.03 ")));
  // Nine significant digits are enough to restore the same float32: 1.2345f is stored as about
  // 1.23450005, and that is what the file holds.
  EXPECT_TRUE(text.contains(QString::fromUtf8("66 float32 1.23450005  # 电压倍率：")));
  // Above 16777216 a float32 holds only even integers, so a detour through one would turn this
  // into 20000000.
  EXPECT_TRUE(text.contains("90 int32 20000001"));
  EXPECT_TRUE(text.contains("178 float32 123.456001"));

  const auto before = b.params({"diff", file});
  EXPECT_EQ(before.code, 1);
  EXPECT_TRUE(before.out.contains("66 float32 file 1.23450005 instrument 1"));
  // One line for each of the five registers set on the first instrument.
  EXPECT_EQ(before.out.count('\n'), 5) << before.out.toStdString();

  // The diff has sent a page select of its own; clearing the log leaves only what the write sends.
  b.peer->with_model([](sim::RegisterModel& m) { m.clear_write_log(); });
  const auto write = b.params({"write", file});
  EXPECT_EQ(write.code, 0) << write.err.toStdString();
  const auto log = b.writes();
  // The whole file is sent, not just the five values that differ.
  ASSERT_EQ(log.size(), 1u + 69);  // page select, then every value
  EXPECT_EQ(log[0].first, 0);

  const auto after = b.params({"diff", file});
  EXPECT_EQ(after.code, 0) << after.err.toStdString();
  EXPECT_TRUE(after.out.isEmpty()) << after.out.toStdString();
  // Compares the two models directly, so the result does not rest on diff alone.
  for (int reg : {66, 84, 90, 178, 196})
    EXPECT_EQ(a.peer->with_model([&](sim::RegisterModel& m) { return m.parameters().int_at(reg); }),
              b.peer->with_model([&](sim::RegisterModel& m) { return m.parameters().int_at(reg); }))
        << reg;
}

TEST(ParamsVerb, MalformedLinesAreRefusedBeforeAnythingIsSent) {
  const std::pair<const char*, const char*> cases[] = {
      {"64 int32 1\n66 float32 abc\n", "line 2"},
      {"64 int32 1\n\n# fine\n66 int32 1\n", "line 4: register 66 holds a float32"},
      {"64 int32 1\n66 int16 1\n", "line 2: register 66 holds a float32 (电压倍率：), not int16"},
      {"65 int32 1\n", "line 1: no parameter value starts at register 65"},
      {"64 int32 1.5\n", "line 1: value is not an int32"},
      {"64 int32 1\n64 int32 0\n", "line 2: register 64 given twice"},
      {"66 float32 1e39\n", "line 1: value 1e39 is outside the float32 range"},
      {"66 float32\n", "line 1: expected"},
      {"64 int32 4294967296\n", "line 1: value is not an int32"},
      // What the line holds is quoted printable and short, whatever it is.
      {"64 int32 1\n\x01\x7f\x02 two three\n", "line 2: register is not a number: ???"},
      {"PK\x03\x04\x14\x01\x06\x01!\x01\xff\xfe 0123456789012345678901234567890123456789",
       "line 1: expected \"register kind value\": PK??????"
       "!?\xef\xbf\xbd\xef\xbf\xbd "
       "012345678901234567890123456...\n"},
  };
  QTemporaryDir dir;
  for (const auto& [content, message] : cases) {
    SCOPED_TRACE(content);
    const QString file = dir.filePath("bad.txt");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
    // Closing flushes the buffered text before the verb opens the same path.
    f.close();
    // A new instrument for each case, so its request count starts at zero.
    Instrument b;
    try {
      b.params({"write", file});
      ADD_FAILURE() << "accepted";
    } catch (const UsageError& e) {
      // One line, ending where the expected text ends when that ends the line.
      EXPECT_TRUE((e.message + QLatin1Char('\n')).contains(QString::fromUtf8(message)))
          << e.message.toStdString();
      EXPECT_FALSE(e.message.contains(QLatin1Char('\n'))) << e.message.toStdString();
    }
    // Zero rules out even the page select, which shows that the whole file is checked before the
    // link is used.
    EXPECT_EQ(b.peer->request_count(), 0);
  }
}

TEST(ParamsVerb, SilentInstrumentStopsAfterTheFifthFailureUnlessKeepGoing) {
  QTemporaryDir dir;
  const QString file = dir.filePath("c.txt");
  Instrument a;
  // Supplies a valid file with all 69 values for both runs below.
  ASSERT_EQ(a.params({"read", file}).code, 0);
  for (bool keep_going : {false, true}) {
    Instrument b;
    int writes = 0;
    // Page 0 answered, then nothing.
    b.peer->with_model([&](sim::RegisterModel& m) {
      m.set_write_listener([&](const sim::WriteRecord&) {
        // The first write is the page select; the fault set here affects the requests after it, so
        // every value write goes unanswered.
        if (++writes == 1) b.peer->update_faults([](auto& f) { f.silent = true; });
      });
      return 0;
    });
    QStringList args = {"write", file};
    if (keep_going) args << "--keep-going";
    const auto run = b.params(args);
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.err.contains(QString::fromUtf8("通讯失败：5次,继续吗？")));
    // A failed write is not repeated, so requests equal the page select plus the values tried: 6
    // when stopping, 70 when going on.
    EXPECT_EQ(b.peer->request_count(), keep_going ? 1 + 69 : 1 + 5);
    EXPECT_TRUE(run.err.contains(
        QString::fromUtf8(keep_going ? "设置参数：69个参数失败!" : "设置参数：5个参数失败!")))
        << run.err.toStdString();
  }
}

}  // namespace
}  // namespace pq::params
