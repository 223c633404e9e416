/*
 * Moves polls from the journal to the server and records how far it got. push_run reads a batch
 * after the run's mark, turns it into lines, has send deliver them and then moves the mark;
 * follow_run and push_all call it round after round. send loops until the server accepts, refuses,
 * or the wait hook says stop, and the last two end the callers too. The mark is written after
 * delivery, and that order must stay: moved earlier, it would skip a batch that never arrived.
 */
#include "feed/run_feed.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <limits>

#include "feed/field_names.h"
#include "feed/gzip.h"

namespace pq::feed {

namespace {

// No poll time lies beyond this bound, so only the batch size limits a read.
constexpr qint64 kAfterAll = std::numeric_limits<qint64>::max();

// What the server said in its body: InfluxDB's {"error": "..."}, else the
// text's start.
QString server_words(const QByteArray& body) {
  const QJsonDocument doc = QJsonDocument::fromJson(body);
  if (doc.isObject() && doc.object().contains(QLatin1String("error")))
    return doc.object().value(QLatin1String("error")).toString();
  return QString::fromUtf8(body.left(200)).trimmed();
}

bool has_tag(const Tags& tags, const QString& key) {
  return std::any_of(tags.begin(), tags.end(), [&](const auto& t) { return t.first == key; });
}

}  // namespace

RunFeed::RunFeed(journal::Journal& journal, Target target, Tags tags, FeedHooks hooks)
    : journal_(journal),
      target_(std::move(target)),
      tags_(std::move(tags)),
      hooks_(std::move(hooks)) {
  if (!hooks_.say) hooks_.say = [](const QString&) {};
  if (!hooks_.wait) hooks_.wait = [](qint64) { return false; };
  if (!hooks_.progress) hooks_.progress = [](qint64, qint64, qint64) {};
}

// Belongs before the first push, as certificates apply only to connections opened later. Without a
// CA file it succeeds and leaves *why alone.
bool RunFeed::ready(QString* why) {
  return target_.ca_file.isEmpty() || http_.add_ca_file(target_.ca_file, why);
}

HttpHeaders RunFeed::headers() const {
  HttpHeaders h{{"Content-Type", "text/plain; charset=utf-8"}};
  // A token wins over a user; with neither, the request carries no Authorization header.
  if (!target_.token.isEmpty())
    h.emplaceBack("Authorization", "Token " + target_.token);
  else if (!target_.user.isEmpty())
    h.emplaceBack("Authorization",
                  "Basic " + (target_.user.toUtf8() + ':' + target_.password).toBase64());
  return h;
}

bool RunFeed::send(const QByteArray& lines, bool micro, FeedEnd* end) {
  const QUrl url = target_.write_url(micro ? QStringLiteral("u") : QStringLiteral("ms"));
  // The URL as messages show it, without query and user info.
  const QString where = url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo);
  qint64 backoff = backoff_first_ms;
  for (;;) {
    const bool zipped = use_gzip;
    HttpHeaders h = headers();
    if (zipped) h.emplaceBack("Content-Encoding", "gzip");
    const HttpReply reply = http_.post(url, h, zipped ? gzip(lines) : lines);
    if (reply.status >= 200 && reply.status < 300) return true;
    // use_gzip is a member, so one 415 turns compression off for later batches too. A 415 to plain
    // lines falls through and counts as a refusal.
    if (reply.status == 415 && zipped) {
      // A server that does not take gzip gets the lines as they are.
      use_gzip = false;
      continue;
    }
    // Sending the same lines again would not change these answers. Whatever else is not 2xx, such
    // as a 5xx or no answer at all, goes on to the back-off below.
    if (reply.refused || (reply.status >= 400 && reply.status < 500)) {
      refusal_ =
          reply.refused
              ? QStringLiteral("%1: %2 (a plant's own CA: --ca FILE)").arg(where, reply.error)
              : QStringLiteral("%1 refused the points (HTTP %2): %3")
                    .arg(where)
                    .arg(reply.status)
                    .arg(server_words(reply.body));
      if (reply.status == 401 || reply.status == 403)
        refusal_ += QStringLiteral(" (check the user and password, or the token)");
      hooks_.say(refusal_);
      *end = FeedEnd::Refused;
      return false;
    }
    const QString why =
        reply.status ? QStringLiteral("HTTP %1 %2").arg(reply.status).arg(server_words(reply.body))
                     : reply.error;
    hooks_.say(QStringLiteral("%1: %2; trying again in %3 s")
                   .arg(where, why.trimmed())
                   .arg(static_cast<double>(backoff) / 1000.0));
    if (!hooks_.wait(backoff)) {
      *end = FeedEnd::Stopped;
      return false;
    }
    // With the defaults the waits are 1, 2, 4, 8 and 16 s, then 30 s each time, as 32 is over the
    // cap.
    backoff = std::min(backoff * 2, backoff_max_ms);
  }
}

FeedEnd RunFeed::push_run(const journal::RunSummary& run) {
  const QString key = mark_key();
  const std::optional<qint64> mark = journal_.mark(run.id, key);
  // The mark itself is already delivered, hence the + 1; without a mark the read starts at the
  // lowest possible time.
  qint64 from = mark ? *mark + 1 : std::numeric_limits<qint64>::min();
  Tags tags = tags_;
  const auto add = [&](const char* key_name, const QString& value) {
    if (!has_tag(tags, QLatin1String(key_name))) tags.emplace_back(QLatin1String(key_name), value);
  };
  add("instrument", run.identity);
  add("address", QString::number(run.address));
  add("line", run.line);
  const QByteArray poll_series = series_key(kPollMeasurement, tags);
  const QByteArray gap_series = series_key(kGapMeasurement, tags);
  QByteArray lines;
  std::vector<journal::PollRow> rows;
  // Leaves some spare room, since a batch can run past batch_points to finish its millisecond.
  rows.reserve(static_cast<std::size_t>(batch_points) + 16);
  qint64 pushed = 0;
  for (;;) {
    rows.clear();
    bool more = false, shared_ms = false;
    // Relies on polls arriving in time order. With batch_points 1 and times 5, 5, 6, both polls at
    // 5 are taken, then 6 sets more and ends the read.
    journal_.read_polls(run.id, from, kAfterAll, [&](const journal::PollRow& r) {
      const bool same_ms = !rows.empty() && r.t_ms == rows.back().t_ms;
      // A batch ends between two times: a mark covers every poll of its time.
      if (static_cast<int>(rows.size()) >= batch_points && !same_ms) {
        more = true;
        return false;
      }
      shared_ms = shared_ms || same_ms;
      rows.push_back(r);
      return true;
    });
    // A live run's newest millisecond waits for the next look: a poll of the
    // same millisecond may still come, and a mark past it would leave it out.
    if (run.live && !more && !rows.empty()) {
      const qint64 newest = rows.back().t_ms;
      while (!rows.empty() && rows.back().t_ms == newest) rows.pop_back();
    }
    const int n = static_cast<int>(rows.size());
    const qint64 last = n ? rows.back().t_ms : 0;
    lines.clear();
    qint64 k = 0;
    for (int i = 0; i < n; ++i) {
      const journal::PollRow& r = rows[static_cast<std::size_t>(i)];
      k = i > 0 && r.t_ms == rows[static_cast<std::size_t>(i - 1)].t_ms ? k + 1 : 0;
      // Times 7, 7, 8 become 7000, 7001 and 8000 us. The first poll of a millisecond names the
      // same instant in either unit, so sending it again in the other unit still meets the same
      // point.
      const qint64 t = shared_ms ? r.t_ms * 1000 + k : r.t_ms;
      if (r.gap)
        lines += gap_series + " missed=1i " + QByteArray::number(t) + '\n';
      else
        append_point(lines, poll_series, kFieldNames.data(), r.values, journal::kPollValues, t);
    }
    if (n == 0) return FeedEnd::CaughtUp;
    FeedEnd end = FeedEnd::CaughtUp;
    // Polls without a finite value give no lines; there is nothing to send then, yet the mark
    // still moves past them.
    if (!lines.isEmpty() && !send(lines, shared_ms, &end)) return end;
    if (!journal_.set_mark(run.id, key, last) && !mark_failing_told_) {
      // The server has them: a later push sends them again, which overwrites.
      mark_failing_told_ = true;
      hooks_.say(QStringLiteral("journal %1: how far run %2 went cannot be kept")
                     .arg(journal_.path())
                     .arg(run.id));
    }
    // Moves on even when the mark could not be written, so this call still gets through the rest
    // of the run.
    from = last + 1;
    pushed += n;
    points_sent_ += n;
    hooks_.progress(run.id, pushed, last);
    if (!more) return FeedEnd::CaughtUp;
    // Waits for no time but lets the caller stop between batches, when the mark for this one has
    // been dealt with.
    if (!hooks_.wait(0)) return FeedEnd::Stopped;
  }
}

FeedEnd RunFeed::follow_run(qint64 id, qint64 interval_ms) {
  for (;;) {
    const std::optional<journal::RunSummary> run = journal_.run(id);
    if (!run) return FeedEnd::Ended;
    // Looked at before the push: polls that come meanwhile are pushed next time.
    const bool over = !run->live;
    if (const FeedEnd e = push_run(*run); e != FeedEnd::CaughtUp) return e;
    // A run seen as over was pushed with live false, so its newest millisecond was not held back.
    if (over) return FeedEnd::Ended;
    if (!hooks_.wait(interval_ms)) return FeedEnd::Stopped;
  }
}

FeedEnd RunFeed::push_all(bool follow, qint64 interval_ms) {
  for (;;) {
    // The list is read afresh each round, which picks up new runs; one with nothing after its mark
    // costs a lookup and a read without rows.
    for (const journal::RunSummary& run : journal_.runs()) {
      if (run.polls + run.gaps == 0) continue;
      // Ends the whole pass, as the other runs go to the same target through the same hooks.
      if (const FeedEnd e = push_run(run); e != FeedEnd::CaughtUp) return e;
    }
    if (!follow) return FeedEnd::CaughtUp;
    if (!hooks_.wait(interval_ms)) return FeedEnd::Stopped;
  }
}

}  // namespace pq::feed
