/*
 * Sends the points of journal runs to an InfluxDB target, for one run or all, once or while
 * following. parse() settles target, tags and secrets before the journal is opened. The feed then
 * does the sending and calls back through three hooks, for messages, waiting and progress. The
 * hooks share the progress line and the count of the current run, all locals of verb_journal_push,
 * so the feed must not outlive that call.
 */
#include "pqlink/journal_push_verb.h"

#include <QDateTime>
#include <QSysInfo>
#include <algorithm>

#include "feed/run_feed.h"
#include "feed/secrets.h"
#include "pqlink/interrupts.h"
#include "pqlink/progress_line.h"
#include "pqlink/verb.h"

namespace pq {

namespace {

const QString kUsage = QStringLiteral(
    "journal push --influx URL --db NAME (--run RUN | --all) [--follow] [--tag KEY=VALUE ...] "
    "[--user USER] [--password-file FILE] [--token-file FILE] [--ca FILE] [--batch N]");

// How often a followed journal is looked at for new polls.
constexpr qint64 kFollowLookMs = 1000;

struct PushArgs {
  feed::Target target;
  feed::Tags tags;
  qint64 run = 0;  // 0: --all
  bool follow = false;
  int batch = 5000;
};

// The file option wins over the environment variable. An unreadable file throws instead of falling
// back, so a mistyped path is not hidden by a variable that happens to be set.
QByteArray secret_of(const QString& file, const char* variable, const char* option) {
  if (file.isEmpty()) return feed::secret_from_environment(variable);
  QByteArray secret;
  QString why;
  if (!feed::read_secret_file(file, &secret, &why))
    throw UsageError{QStringLiteral("%1 %2").arg(QLatin1String(option), why)};
  return secret;
}

PushArgs parse(const QStringList& args) {
  PushArgs a;
  QString url, password_file, token_file;
  bool all = false, run = false;
  for (int i = 0; i < args.size(); ++i) {
    const QString& opt = args[i];
    if (opt == QLatin1String("--all")) {
      all = true;
      continue;
    }
    if (opt == QLatin1String("--follow")) {
      a.follow = true;
      continue;
    }
    // --all and --follow are dealt with above because they take no value and may stand last.
    if (i + 1 >= args.size()) throw UsageError{QStringLiteral("%1 wants a value").arg(opt)};
    const QString value = args[++i];
    if (opt == QLatin1String("--influx")) {
      url = value;
    } else if (opt == QLatin1String("--db")) {
      a.target.db = value;
    } else if (opt == QLatin1String("--run")) {
      a.run = parse_integer(value, "RUN");
      run = true;
    } else if (opt == QLatin1String("--tag")) {
      const qsizetype eq = value.indexOf(u'=');
      // Refuses a missing "=", an empty key and an empty value. Only the first "=" divides: a=b=c
      // gives key a and value b=c.
      if (eq <= 0 || eq + 1 >= value.size())
        throw UsageError{QStringLiteral("--tag wants KEY=VALUE: %1").arg(value)};
      a.tags.emplace_back(value.left(eq), value.mid(eq + 1));
    } else if (opt == QLatin1String("--user") || opt == QLatin1String("-u")) {
      a.target.user = value;
    } else if (opt == QLatin1String("--password-file")) {
      password_file = value;
    } else if (opt == QLatin1String("--token-file")) {
      token_file = value;
    } else if (opt == QLatin1String("--ca")) {
      a.target.ca_file = value;
    } else if (opt == QLatin1String("--batch")) {
      a.batch = parse_in_range(value, "--batch", 1, 1000000);
    } else {
      throw UsageError{QStringLiteral("journal push: unknown option %1 (%2)").arg(opt, kUsage)};
    }
  }
  // all == run holds when both or neither were given, so just one of --run and --all gets through.
  if (url.isEmpty() || a.target.db.isEmpty() || all == run) throw UsageError{kUsage};
  QString why;
  if (!feed::parse_target_url(url, &a.target.url, &why)) throw UsageError{why};
  a.target.password = secret_of(password_file, feed::kPasswordVariable, "--password-file");
  a.target.token = secret_of(token_file, feed::kTokenVariable, "--token-file");
  // User and password are wanted together. A password from the environment counts as well, so
  // having the variable set without --user is refused too.
  if (!a.target.password.isEmpty() && a.target.user.isEmpty())
    throw UsageError{QStringLiteral("a password wants --user USER")};
  if (!a.target.user.isEmpty() && a.target.password.isEmpty())
    throw UsageError{QStringLiteral("--user wants a password: --password-file FILE or %1")
                         .arg(QLatin1String(feed::kPasswordVariable))};
  // The station is this machine unless a --tag names it.
  const bool station = std::any_of(a.tags.begin(), a.tags.end(), [](const auto& t) {
    return t.first == QLatin1String("station");
  });
  if (!station) a.tags.emplace_back(QStringLiteral("station"), QSysInfo::machineHostName());
  return a;
}

QString time_text(qint64 ms) {
  return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

}  // namespace

int verb_journal_push(const QStringList& args, const JournalChoice& choice, QTextStream& out,
                      QTextStream& err, bool terminal) {
  const PushArgs a = parse(args);
  // How far each run went is written back: the journal is opened to write.
  auto j = open_verb_journal(choice, err);
  if (!j) return 1;
  if (a.run && !j->run(a.run)) {
    err << "pqlink: no run " << a.run << " in " << j->path() << Qt::endl;
    return 1;
  }
  const Interrupts interrupts;
  ProgressLine line(err, terminal);
  feed::FeedHooks hooks;
  hooks.say = [&](const QString& text) {
    // Closes the progress line first, so the message does not run on from it.
    line.close();
    err << "pqlink: " << text << Qt::endl;
  };
  // Returns false once a signal has come, which tells the feed to stop. With 0 ms it is a plain
  // check of the flag; a longer sleep is cut short by the signal.
  hooks.wait = [&](qint64 ms) {
    if (ms > 0) interrupts.sleep_ms(ms);
    return !interrupts.interrupted();
  };
  qint64 runs = 0;
  qint64 current = 0, current_points = 0;
  // Reports the run that just ended. With zero points it does nothing, which covers the first
  // progress call, when no run came before, and keeps such runs out of the total.
  const auto run_done = [&] {
    if (current_points == 0) return;
    line.close();
    out << "run " << current << ": " << current_points << " points sent" << Qt::endl;
    ++runs;
  };
  hooks.progress = [&](qint64 run, qint64 pushed, qint64 last_ms) {
    if (run != current) run_done();
    current = run;
    // The count replaces the last one instead of adding to it: 5000 and then 8000 for a run ends
    // as 8000 points sent.
    current_points = pushed;
    line.show(QStringLiteral("push run %1: %2 points, up to %3")
                  .arg(run)
                  .arg(pushed)
                  .arg(time_text(last_ms)));
  };
  feed::RunFeed feed(*j, a.target, a.tags, hooks);
  feed.batch_points = a.batch;
  QString why;
  if (!feed.ready(&why)) throw UsageError{why};
  const feed::FeedEnd end =
      a.run ? (a.follow ? feed.follow_run(a.run, kFollowLookMs) : feed.push_run(*j->run(a.run)))
            : feed.push_all(a.follow, kFollowLookMs);
  // The progress hook reports a run only when the next one begins, so the last run needs this
  // call, also when the feed was refused or stopped partway.
  run_done();
  line.close();
  if (end == feed::FeedEnd::Refused) return 1;
  // The flag is tested beside Stopped, so a signal that lands as the feed finishes still sets the
  // exit code. A refusal was returned first and outranks it.
  if (end == feed::FeedEnd::Stopped || interrupts.interrupted()) {
    err << "pqlink: " << interrupts.text() << Qt::endl;
    return interrupts.exit_code();
  }
  out << "pushed " << feed.points_sent() << " points of " << runs << " runs to "
      << a.target.identity() << Qt::endl;
  return 0;
}

}  // namespace pq
