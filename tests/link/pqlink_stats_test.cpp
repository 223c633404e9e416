// pqlink --stats against pqsim with its fault switches on: the counters on
// stderr, one line each, equal what pqsim says it injected (--tally), after a
// run with failures as after one without.
#include <gtest/gtest.h>

#include <QMap>
#include <QRegularExpression>

#include "sim/sim_process.h"
#include "support/program_run.h"

namespace {

// "PREFIX NAME VALUE" lines of a program's stderr.
QMap<QString, QString> named_lines(const QString& text, const QString& prefix) {
  QMap<QString, QString> out;
  // The prefix goes into the pattern as it stands, so it has to be free of characters special to a
  // regular expression. MultilineOption lets ^ and $ match at each line, and exactly two fields
  // must follow: "stats requests 50" gives out["requests"] = "50", while a free-text message with
  // more words is passed over.
  const QRegularExpression line(QStringLiteral("^%1 (\\S+) (\\S+)$").arg(prefix),
                                QRegularExpression::MultilineOption);
  for (auto it = line.globalMatch(text); it.hasNext();) {
    const auto m = it.next();
    // A repeated name fails the test but does not end it; the later value then replaces the
    // earlier one in the map.
    EXPECT_FALSE(out.contains(m.captured(1))) << "twice: " << m.captured(1).toStdString();
    out[m.captured(1)] = m.captured(2);
  }
  return out;
}

// Turns a counter into an integer. A missing name or a value that is not a whole number records a
// failure and yields 0, so the caller's comparisons go on and report further differences in the
// same run.
qlonglong number(const QMap<QString, QString>& lines, const char* name) {
  EXPECT_TRUE(lines.contains(QLatin1String(name))) << name;
  bool ok = false;
  const qlonglong n = lines.value(QLatin1String(name)).toLongLong(&ok);
  EXPECT_TRUE(ok) << name;
  return n;
}

struct StatsCase {
  // Becomes the suffix of the test's name, so it may hold only letters, digits and underscores.
  const char* name;
  // Appended to pqsim's own arguments. An empty list also selects the exact check of the received
  // bytes further down.
  QStringList faults;
  bool fails;  // pqlink exits 1: some reads failed
};

class PqlinkStats : public ::testing::TestWithParam<StatsCase> {};

TEST_P(PqlinkStats, CountersEqualWhatPqsimInjected) {
  const StatsCase& c = GetParam();
  pq::sim::test::SimProcess sim;
  // pqsim is given port 0 and pqlink connects to what sim.port() reports, so no fixed port number
  // is needed.
  ASSERT_TRUE(sim.start(QStringList{"--tcp", "0", "--tally"} + c.faults));
  constexpr int kReads = 50;
  const pq::test::ProgramRun run = pq::test::run_program(
      QStringLiteral("pqlink"),
      {"--tcp", QStringLiteral("127.0.0.1:%1").arg(sim.port()), "--timeout", "100", "--stats",
       "read", "256", "4", "54", "--repeat", QString::number(kReads)},
      60000);
  EXPECT_EQ(run.code, c.fails ? 1 : 0) << run.err.toStdString();
  // Stopped before its stderr is read, so that the text taken below also holds what pqsim writes
  // on its way out.
  ASSERT_EQ(sim.stop(), 0);
  const QString sim_err = QString::fromLocal8Bit(sim.process().readAllStandardError());
  const auto injected = named_lines(sim_err, QStringLiteral("injected"));
  const auto stats = named_lines(run.err, QStringLiteral("stats"));

  // Requests are what the user asked for and do not grow with retries; attempts count every frame
  // sent. pqsim cannot tell a retry from a new read, so its own "requests" is compared with
  // pqlink's attempts.
  EXPECT_EQ(number(stats, "requests"), kReads);
  EXPECT_EQ(number(stats, "attempts"), number(injected, "requests"));
  EXPECT_EQ(number(stats, "time_outs"), number(injected, "dropped"));
  EXPECT_EQ(number(stats, "crc_errors"), number(injected, "bad_crc"));
  EXPECT_EQ(number(stats, "refused_crc_error"), number(injected, "bad_crc"));
  EXPECT_EQ(number(stats, "refused_wrong_address"), number(injected, "wrong_address"));
  EXPECT_EQ(number(stats, "exceptions"), number(injected, "exceptions"));
  // The line for code 4 is looked up only when exceptions were injected, because number() would
  // fail on a counter that is not printed.
  if (number(injected, "exceptions") > 0) {
    EXPECT_EQ(number(stats, "exception_4"), number(injected, "exceptions"));
  }
  // What remains after the four faults must be the good replies. The subtraction works only while
  // pqsim counts a request under one fault at most; a request counted twice would make the right
  // side too small.
  EXPECT_EQ(number(stats, "good_replies"),
            number(injected, "requests") - number(injected, "dropped") -
                number(injected, "bad_crc") - number(injected, "wrong_address") -
                number(injected, "exceptions"));
  // A read request is 8 bytes: address, function, two for the register, two for the count and two
  // of CRC.
  EXPECT_EQ(number(stats, "bytes_sent"), 8 * number(stats, "attempts"));
  // 113 bytes a read reply, 5 an exception (also one a switch spoiled);
  // dropped requests bring nothing.
  const qlonglong replies = number(stats, "attempts") - number(stats, "time_outs");
  if (c.faults.isEmpty()) {
    // 113 is 3 bytes of header, 54 registers of 2 bytes each and 2 bytes of CRC.
    EXPECT_EQ(number(stats, "bytes_received"), 113 * replies);
  }
  // With faults only bounds can be given, since a spoiled reply may be 113 bytes or 5. The upper
  // bound takes every spoiled reply as a full one; the lower bound below leaves the spoiled ones
  // out altogether.
  EXPECT_LE(number(stats, "bytes_received"),
            113 * (replies - number(stats, "exceptions")) + 5 * number(stats, "exceptions"));
  EXPECT_GE(number(stats, "bytes_received"),
            113 * number(stats, "good_replies") + 5 * number(stats, "exceptions"));
  for (const char* name :
       {"round_trip_min_ms", "round_trip_mean_ms", "round_trip_p95_ms", "round_trip_max_ms"})
    EXPECT_TRUE(stats.contains(QLatin1String(name))) << name;
  // Times differ from run to run, so only their presence and the order of the smallest and the
  // largest are checked.
  EXPECT_LE(stats.value("round_trip_min_ms").toDouble(),
            stats.value("round_trip_max_ms").toDouble());
  for (const char* reason : {"refused_short_reply", "refused_parity_error",
                             "refused_wrong_function", "refused_wrong_count", "refused_wrong_echo"})
    EXPECT_EQ(number(stats, reason), 0) << reason;
}

// The second case must make at least one read use up all its attempts, or the exit code would be
// 0. If the switches count from the first request, requests 5, 6 and 7 are dropped, spoiled and
// misaddressed in turn, which are the three attempts of the fifth read.
INSTANTIATE_TEST_SUITE_P(Faults, PqlinkStats,
                         ::testing::Values(StatsCase{"clean", {}, false},
                                           StatsCase{"all_four",
                                                     {"--drop-every", "5", "--bad-crc-every", "6",
                                                      "--wrong-address-every", "7",
                                                      "--exception-every", "11"},
                                                     true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Without --stats nothing of the counters; with it, also when the line
// cannot be reached at all.
TEST(PqlinkStatsLines, OnlyWhenAskedAndAlsoAfterAFailure) {
  pq::sim::test::SimProcess sim;
  ASSERT_TRUE(sim.start({"--tcp", "0"}));
  // Kept in a variable because the second run needs the same endpoint after the simulator has
  // gone.
  const QString endpoint = QStringLiteral("127.0.0.1:%1").arg(sim.port());
  const auto plain =
      pq::test::run_program(QStringLiteral("pqlink"), {"--tcp", endpoint, "read", "0", "2", "2"});
  EXPECT_EQ(plain.code, 0);
  EXPECT_FALSE(plain.err.contains(QLatin1String("stats "))) << plain.err.toStdString();
  // From here nothing listens on the port, so the next run fails before a frame can go out.
  sim.stop();
  const auto refused = pq::test::run_program(QStringLiteral("pqlink"),
                                             {"--tcp", endpoint, "--stats", "read", "0", "2", "2"});
  EXPECT_EQ(refused.code, 1);
  const auto stats = named_lines(refused.err, QStringLiteral("stats"));
  // A read that could not be sent is not counted as a request, but the counter lines are still
  // printed, with zeros.
  EXPECT_EQ(number(stats, "requests"), 0);
  EXPECT_EQ(number(stats, "good_replies"), 0);
}

}  // namespace
