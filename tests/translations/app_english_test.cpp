// Under English, the texts of the main window's part that the windows test
// cannot reach: the messages and questions the session, the link, the poll
// and the search hand to a window or to pqlink, the wait dialog, and pqlink's
// own lines (run with --lang en against pqsim, its export read back).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>

#include "app/frm_main.h"
#include "app/journal_notice.h"
#include "feed/feed_settings.h"
#include "feed/target.h"
#include "link/page_lock.h"
#include "link/port_access.h"
#include "live/live_block.h"
#include "live/patrol_supervision.h"
#include "search/search_sequence.h"
#include "session/journal_keeper.h"
#include "session/session.h"
#include "session/session_settings.h"
#include "sim/sim_peer.h"
#include "sim/sim_process.h"
#include "translations/language.h"
#include "translations/visible_texts.h"
#include "widgets/frm_press.h"

namespace pq::test {
namespace {

// The static local runs the install once per process, even when the suite is set up again in a
// repeated run, while its result is asserted at each set-up. If that fails, no test of the suite
// runs.
class AppEnglish : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static const bool installed = i18n::install_language(i18n::Language::English);
    ASSERT_TRUE(installed);
  }
};

// Hands back the reason feed_target() gives for refusing the settings, so callers must pass
// settings it refuses. The check is an EXPECT because an ASSERT cannot be used in a function that
// returns a value.
QString feed_why(const feed::FeedSettings& settings) {
  feed::Target target;
  QString station, why;
  EXPECT_FALSE(feed::feed_target(settings, &target, &station, &why));
  return why;
}

TEST_F(AppEnglish, MessagesHaveNoChineseAndSayWhatTheyMean) {
  journal::RunSummary run;
  run.kind = QStringLiteral("survey");  // a kind with no caption: told by its name
  run.start_ms = QDateTime(QDate(2026, 3, 1), QTime(8, 0)).toMSecsSinceEpoch();
  run.polls = 12;
  // The 3.0 here is the number the "page moved" case looks for as "page 3". A default ReadResult,
  // with no good outcome, gives the "page information" text instead.
  ReadResult page;
  page.outcome = Outcome::Good;
  page.values = {0.0, 3.0};
  feed::FeedSettings no_database;
  no_database.url = QStringLiteral("http://localhost:8086");
  struct Case {
    const char* name;
    std::function<QString()> text;
    const char* says;
  };
  // Some lambdas hold run, page and no_database by reference, so these must stay alive until the
  // loop below has called them. Each expected text is a fragment, which leaves the wording around
  // it free. For the instrument, twelve 0x01 bytes give "model not read", while the twelve
  // characters "PA-100V1.00 " give the part before the V.
  const Case cases[] = {
      {"unfinished run", [&] { return app::unfinished_run_question(run); }, "measurement journal"},
      {"journal failing", [] { return app::journal_failing_message(QStringLiteral("disk full")); },
       "disk full"},
      {"line lost",
       [] { return live::line_status_text(QDateTime(QDate(2026, 3, 1), QTime(8, 0))); },
       "Reconnecting"},
      {"port denied",
       [] { return port_denied_message(QStringLiteral("/dev/ttyS0"), QStringLiteral("ann")); },
       "sudo usermod -aG dialout ann"},
      {"page moved", [&] { return page_position_message(page, {}); }, "page 3"},
      {"page unread", [] { return page_position_message(ReadResult{}, {}); }, "page information"},
      {"silent instrument", [] { return search::probe_identity(QByteArray(12, '\x01')); },
       "model not read"},
      {"instrument model", [] { return search::probe_identity(QByteArrayLiteral("PA-100V1.00 ")); },
       "model: PA-100"},
      {"feed url", [] { return feed_why({}); }, "http://"},
      {"feed database", [&] { return feed_why(no_database); }, "database"},
      {"live heading", [] { return live::log_heading(4); }, "Active power"},
      {"live label", [] { return live::value_label(live::kLiveValues[0]); }, "U(V)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString text = c.text();
    // The two checks fail for different reasons: the first on a text left untranslated, the second
    // on an English text that says something else.
    EXPECT_FALSE(has_cjk(text)) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String(c.says))) << text.toStdString();
  }
}

TEST_F(AppEnglish, DamagedSettingsFileIsToldInEnglish) {
  QTemporaryDir dir;
  app::MainOptions options;
  options.settings_path = dir.filePath(QStringLiteral("para.vts"));
  // An empty port list and a simulated peer keep the session away from the machine's real serial
  // ports.
  options.list_ports = [] { return std::vector<SerialPortEntry>{}; };
  options.peer = std::make_shared<sim::SimPeer>();
  QFile file(options.settings_path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("PQDESKWB this is not a workbook");
  // Closing flushes the bytes to disk; both loads below open the file by its path.
  file.close();
  // The reader's own reason is the data part's text; the sentence around it is ours.
  QString reason;
  // Loaded here directly, before a session exists, to learn the bare reason that the session's
  // longer message must contain.
  app::load_session_settings(options.settings_path, &reason);
  ASSERT_FALSE(reason.isEmpty());
  app::Session session(options);
  const QString told = session.settings_load_error();
  EXPECT_TRUE(told.startsWith(QStringLiteral("Cannot read the settings file")))
      << told.toStdString();
  EXPECT_TRUE(told.contains(QStringLiteral("para.vts.damaged"))) << told.toStdString();
  EXPECT_TRUE(told.contains(reason)) << told.toStdString();
  // remove() changes the string it is called on, so it works on a copy. What remains is the
  // sentence around the reason.
  EXPECT_FALSE(has_cjk(QString(told).remove(reason))) << told.toStdString();
  session.shutdown();
}

// The wait dialog's labels and buttons have fixed places: the English fits.
void expect_texts_fit(QWidget* root) {
  for (QWidget* w : root->findChildren<QWidget*>()) {
    QString text;
    if (auto* label = qobject_cast<QLabel*>(w)) text = label->text();
    // A widget is a label or a button, not both, so one cast at most sets the text; other widgets
    // keep it empty and are skipped.
    if (auto* button = qobject_cast<QAbstractButton*>(w)) text = button->text();
    if (text.isEmpty()) continue;
    // The text is measured as one line in the widget's own font, without margins.
    EXPECT_LE(QFontMetrics(w->font()).horizontalAdvance(text), w->width())
        << w->objectName().toStdString() << ": " << text.toStdString();
  }
}

TEST_F(AppEnglish, WaitDialogHasNoChineseTextAndItFits) {
  frm_press press;
  // Without this, a dialog that yielded no texts at all would pass the check for Chinese.
  EXPECT_FALSE(visible_texts(&press).isEmpty());
  const QStringList chinese = cjk_texts(&press);
  EXPECT_TRUE(chinese.isEmpty()) << chinese.join(u'\n').toStdString();
  expect_texts_fit(&press);
  // What the poll and the cancel button put in its message line.
  for (const QString& message :
       {QCoreApplication::translate("pq::live", "召测静态参数:进行中，请等待!"),
        QCoreApplication::translate("pq::live", "召测静态参数:失败!%1").arg(QString()),
        QCoreApplication::translate("pq::frm_press", "正在取消，请等待！")}) {
    SCOPED_TRACE(message.toStdString());
    // translate() returns its source text when it finds no translation, so a missing entry shows
    // up here as Chinese. The context and source text above must therefore match the translation
    // entries exactly.
    EXPECT_FALSE(has_cjk(message));
    press.set_message(message);
    expect_texts_fit(&press);
  }
}

// pqlink's lines: --lang en, or an English locale without the option.
struct PqlinkRun {
  // Stays -1 when the program did not start, ran out of time or crashed, which no case below
  // expects.
  int code = -1;
  QString out, err;
};

PqlinkRun pqlink(const QStringList& args, const QString& language = {}) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Set only on request; otherwise pqlink inherits the test's own LANGUAGE.
  if (!language.isEmpty()) env.insert(QStringLiteral("LANGUAGE"), language);
  p.setProcessEnvironment(env);
  p.start(qEnvironmentVariable("PQ_BIN_DIR") + QStringLiteral("/pqlink"), args);
  PqlinkRun r;
  // On a timeout the QProcess destructor kills the child, so nothing is left running after the two
  // minutes.
  if (!p.waitForFinished(120000)) return r;
  r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = QString::fromUtf8(p.readAllStandardOutput());
  r.err = QString::fromUtf8(p.readAllStandardError());
  return r;
}

TEST_F(AppEnglish, PqlinkSpeaksEnglishUnderLangEn) {
  sim::test::SimProcess sim;
  ASSERT_TRUE(sim.start({"--pty", "--address", "3", "--baud", "19200", "--strict-baud"}));
  QTemporaryDir dir;
  const QString csv = dir.filePath(QStringLiteral("log.csv"));
  const QString journal = dir.filePath(QStringLiteral("j.sqlite"));
  const QStringList line = {"--lang", "en",    "--serial",  sim.first_line(),
                            "--baud", "19200", "--address", "3"};
  struct Case {
    const char* name;
    QStringList args;
    QString language;  // LANGUAGE of pqlink's environment; empty: as the test's
    int code;
    QStringList says;  // on stdout or stderr
  };
  // The order matters: "patrol" writes the first run into the journal, and "journal report" then
  // reads it as run 1. The cases before them pass --no-journal to keep that number free. The
  // simulator answers at address 3, so a scan of 4-5 ends with code 1 and a scan of 3 with code 0.
  const Case cases[] = {
      {"no such language",
       {"--lang", "fr", "--no-journal", "poll"},
       {},
       2,
       {"--lang takes zh or en, not fr"}},
      {"language without a value", {"--no-journal", "--lang"}, {}, 2, {"--lang needs a value"}},
      {"scan finds nothing",
       line + QStringList{"--no-journal", "scan", "--addresses", "4-5", "--bauds", "19200",
                          "--margin", "400"},
       {},
       1,
       {"No instrument found!"}},
      {"scan finds one",
       line + QStringList{"--no-journal", "scan", "--addresses", "3", "--bauds", "19200",
                          "--margin", "400"},
       {},
       0,
       {"address 3, 19200 baud: Instrument model: "}},
      {"poll by the locale",
       QStringList{"--serial", sim.first_line(), "--baud", "19200", "--address", "3",
                   "--no-journal", "poll"},
       QStringLiteral("en_GB"),
       0,
       {"U(V): ", "PF: ", "Ep total: "}},
      {"patrol",
       line + QStringList{"--journal", journal, "patrol", "--count", "3", "--export", csv},
       {},
       0,
       {}},
      {"journal report",
       QStringList{"--lang", "en", "--journal", journal, "journal", "report", "1", "--nominal",
                   "220", "--standard", "gb"},
       {},
       0,
       {"Verdict: ", "failed polls 0", "10-minute values ", "Events "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PqlinkRun r = pqlink(c.args, c.language);
    EXPECT_EQ(r.code, c.code) << r.err.toStdString();
    for (const QString& words : c.says)
      EXPECT_TRUE(r.out.contains(words) || r.err.contains(words))
          << words.toStdString() << "\n"
          << r.out.toStdString() << r.err.toStdString();
    // The lines of this part hold no Chinese; the report's table and
    // coverage come from the report's part and are checked there.
    for (const QString& l : (r.out + r.err).split(u'\n')) {
      // contains() compares whole arguments, so just the report case is narrowed to its own lines.
      const bool ours =
          c.args.contains(QStringLiteral("report"))
              ? l.startsWith(QLatin1String("Verdict")) || l.startsWith(QLatin1String("Events"))
              : true;
      if (ours) {
        EXPECT_FALSE(has_cjk(l)) << l.toStdString();
      }
    }
  }
  // The patrol's export read back by Python's csv reader: English headings,
  // one row a poll.
  QProcess reader;
  // The script prints two lines: the row count, then the headings joined by "|". utf-8-sig drops a
  // byte order mark, newline='' leaves line breaks inside quoted cells to the csv module, and a
  // break within a heading becomes a space so that the headings stay on one line.
  reader.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral("-c"),
                QStringLiteral("import csv, sys\n"
                               "rows = list(csv.reader(open(sys.argv[1], encoding='utf-8-sig', "
                               "errors='replace', newline='')))\n"
                               "print(len(rows))\n"
                               "print('|'.join(h.replace('\\n', ' ') for h in rows[0]))\n"),
                csv});
  ASSERT_TRUE(reader.waitForFinished(30000));
  const QStringList read = QString::fromUtf8(reader.readAllStandardOutput()).split(u'\n');
  // A script that fails before printing leaves one empty element after the split, so this stops
  // the test before read[1] is touched.
  ASSERT_GE(read.size(), 2) << reader.readAllStandardError().toStdString();
  // One heading row and the three polls of --count 3.
  EXPECT_EQ(read[0], QStringLiteral("4"));
  const QStringList headings = read[1].split(u'|');
  ASSERT_EQ(headings.size(), live::kLogColumns) << read[1].toStdString();
  EXPECT_EQ(headings[1], QStringLiteral("Voltage(V)"));
  EXPECT_EQ(headings[21], QStringLiteral("Total active energy"));
  EXPECT_FALSE(has_cjk(read[1])) << read[1].toStdString();
  // Stopped last, since the cases share this one simulator; its own exit code is checked too.
  EXPECT_EQ(sim.stop(), 0);
}

}  // namespace
}  // namespace pq::test
