// The soak: 100 000 polls of the program's link against the virtual
// instrument with every fault switch on at once, each at its own rate. It
// checks that no value the link accepts differs from what the instrument
// really answered (the instrument reports that, before any fault touches the
// reply), that the link's outcomes and attempts add up to the faults the
// instrument applied, request by request, and that memory stays flat.
// Not a test: it runs for a quarter of an hour. Exit status 0 when all holds.
//   bench_link_soak [--polls N] [--timeout MS]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <map>
#include <memory>

#include "bench/support/process_memory.h"
#include "link/codec.h"
#include "link/link_core.h"
#include "link/request_cycle.h"
#include "sim/sim_peer.h"

namespace {

using pq::Outcome;
using pq::ValueKind;
using pq::sim::FaultSettings;
using pq::sim::hits;

// Every switch at once; the rates are primes so that they meet in every combination.
FaultSettings soak_faults() {
  FaultSettings f;
  f.drop_every = 97;
  f.bad_crc_every = 13;
  f.exception_every = 89;
  f.wrong_address_every = 17;
  f.wrong_function_every = 19;
  f.parity_every = 23;
  f.garbage_bytes = 7;
  f.garbage_every = 29;
  f.split_bytes = 24;
  f.split_pause_ms = 1;
  f.delay_ms = 2;
  return f;
}

// What request n meets on the line, as the instrument applies the switches.
enum class Fate { Dropped, Exception, Corrupt, Clean };
Fate fate_of(long long n, const FaultSettings& f) {
  if (hits(f.drop_every, n)) return Fate::Dropped;
  const bool corrupt = hits(f.bad_crc_every, n) || hits(f.wrong_address_every, n) ||
                       hits(f.wrong_function_every, n) || hits(f.parity_every, n) ||
                       (f.garbage_bytes > 0 && hits(f.garbage_every, n));
  if (corrupt) return Fate::Corrupt;
  return hits(f.exception_every, n) ? Fate::Exception : Fate::Clean;
}

// The outcome and attempts a read must end with, given the fates of its requests.
std::pair<Outcome, int> expected_read(long long first_n, int attempts_allowed,
                                      const FaultSettings& f) {
  Outcome outcome = Outcome::NoReply;
  for (int a = 1; a <= attempts_allowed; ++a) {
    switch (fate_of(first_n + a - 1, f)) {
      case Fate::Clean:
        return {Outcome::Good, a};
      case Fate::Exception:
        return {Outcome::Exception, a};
      case Fate::Corrupt:
        outcome = Outcome::BadReply;
        break;
      case Fate::Dropped:
        outcome = Outcome::NoReply;
        break;
    }
  }
  return {outcome, attempts_allowed};
}

struct Poll {
  const char* what;
  int first;
  ValueKind kind;
  int count;
};
constexpr Poll kPolls[] = {{"live block", 256, ValueKind::Float32, 54},
                           {"keep-alive", 4096, ValueKind::Int16, 2},
                           {"parameters", 128, ValueKind::Int32, 72}};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  long long polls = 100000;
  int timeout_ms = 40;
  for (int i = 1; i + 1 < argc; i += 2) {
    const QByteArray key = argv[i];
    if (key == "--polls") polls = QByteArray(argv[i + 1]).toLongLong();
    if (key == "--timeout") timeout_ms = QByteArray(argv[i + 1]).toInt();
  }

  pq::sim::SimConfig config;
  config.model.step_ms = 1000;
  config.faults = soak_faults();
  const FaultSettings faults = config.faults;
  auto peer = std::make_shared<pq::sim::SimPeer>(config);
  // Request n's true answer, kept until the poll it belongs to is checked.
  std::map<long long, QByteArray> answers;
  peer->set_answer_log([&answers](long long n, const QByteArray&, const QByteArray& answer) {
    answers[n] = answer;
  });
  pq::LinkCore core;
  core.attach_peer(peer);
  core.set_settings(pq::LinkSettings{1, 1, 9600});
  pq::CycleOptions options;
  options.reply_timeout_ms = timeout_ms;
  pq::RequestCycle link(core, options);

  std::map<Outcome, long long> outcomes;
  long long attempts = 0, wrong_values = 0, outcome_mismatches = 0, values_checked = 0;
  std::map<Fate, long long> fates;
  double rss_after_1000 = 0;
  QElapsedTimer clock;
  clock.start();
  for (long long p = 0; p < polls; ++p) {
    const Poll& poll = kPolls[p % 3];
    const long long first_n = peer->request_count() + 1;
    const pq::ReadResult r = link.TX(poll.first, poll.kind, poll.count);
    const long long handled = peer->request_count() - first_n + 1;
    ++outcomes[r.outcome];
    attempts += r.attempts;
    for (long long n = first_n; n < first_n + handled; ++n) ++fates[fate_of(n, faults)];

    const auto [want, want_attempts] = expected_read(first_n, options.read_attempts, faults);
    if (handled != r.attempts || r.outcome != want || r.attempts != want_attempts) {
      if (++outcome_mismatches <= 10)
        std::fprintf(stderr,
                     "poll %lld (%s): %s after %d attempts (%lld handled), expected %s after %d\n",
                     p, poll.what, outcome_name(r.outcome), r.attempts, handled, outcome_name(want),
                     want_attempts);
    }
    if (r.good()) {
      // Accepted: it must be the instrument's true answer to this poll's last request.
      const auto it = answers.find(first_n + r.attempts - 1);
      const bool same = it != answers.end() && it->second == r.reply &&
                        pq::decode_values(it->second, poll.kind, poll.count) == r.values;
      values_checked += static_cast<long long>(r.values.size());
      if (!same && ++wrong_values <= 10)
        std::fprintf(stderr, "poll %lld (%s): accepted %s, the instrument sent %s\n", p, poll.what,
                     pq::to_hex(r.reply).constData(),
                     it == answers.end() ? "nothing" : pq::to_hex(it->second).constData());
    }
    answers.clear();
    if (p + 1 == 1000) rss_after_1000 = pq::bench::status_mb("VmRSS");
    if ((p + 1) % 10000 == 0)
      std::fprintf(stderr, "%lld polls, %.0f s, RSS %.1f MB\n", p + 1, clock.elapsed() / 1000.0,
                   pq::bench::status_mb("VmRSS"));
  }
  const double rss_end = pq::bench::status_mb("VmRSS");

  long long outcome_total = 0;
  for (const auto& [o, n] : outcomes) outcome_total += n;
  long long fate_total = 0;
  for (const auto& [f, n] : fates) fate_total += n;
  const bool counters_add_up = outcome_total == polls && fate_total == attempts &&
                               attempts == peer->request_count() && outcome_mismatches == 0;
  const bool memory_flat = rss_end - rss_after_1000 < 4.0;

  std::printf("polls %lld in %.0f s, reply timer %d ms\n", polls, clock.elapsed() / 1000.0,
              timeout_ms);
  std::printf("outcomes: good %lld, bad reply %lld, no reply %lld, exception %lld (sum %lld)\n",
              outcomes[Outcome::Good], outcomes[Outcome::BadReply], outcomes[Outcome::NoReply],
              outcomes[Outcome::Exception], outcome_total);
  std::printf(
      "attempts %lld = requests the instrument handled %lld: clean %lld, corrupt %lld, "
      "dropped %lld, exception %lld\n",
      attempts, peer->request_count(), fates[Fate::Clean], fates[Fate::Corrupt],
      fates[Fate::Dropped], fates[Fate::Exception]);
  std::printf("values accepted and compared %lld, wrong %lld; outcome mismatches %lld\n",
              values_checked, wrong_values, outcome_mismatches);
  std::printf("RSS after 1000 polls %.1f MB, at the end %.1f MB\n", rss_after_1000, rss_end);
  const bool ok = wrong_values == 0 && counters_add_up && memory_flat;
  std::printf("%s\n", ok ? "soak: all held" : "soak: FAILED");
  return ok ? 0 : 1;
}
