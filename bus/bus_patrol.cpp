/*
 * Polls several instruments in turn over one shared link, tick after tick, until a stop or the
 * planned number of ticks. run first has start check each instrument and read its identity, then
 * opens the recorder's runs and calls poll for each instrument that is due. Each outcome is stored
 * in untold_ and handed to the recorder and the view during the next request, or by tell at the
 * tick's end. An instrument that keeps failing is marked lost and tried only when its own
 * supervisor says so, so it does not hold up the others.
 */
#include "bus/bus_patrol.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <utility>

#include "link/line_supervisor.h"
#include "link/page_lock.h"
#include "live/live_block.h"
#include "live/patrol_rhythm.h"
#include "search/probe_timer.h"
#include "search/search_sequence.h"

namespace pq::bus {

namespace {
// A wait between ticks looks at the stop flags this often.
constexpr qint64 kWaitSliceMs = 10;
// Calls queued for a window before the line waits for it: a tick of 32
// instruments hands over one each.
constexpr int kViewBacklog = 64;
}  // namespace

QString state_text(InstrumentState state) {
  switch (state) {
    case InstrumentState::Waiting:
      return QCoreApplication::translate("pq::bus", "等待");
    case InstrumentState::Answering:
      return QCoreApplication::translate("pq::bus", "正常");
    case InstrumentState::Failing:
      return QCoreApplication::translate("pq::bus", "召测失败");
    case InstrumentState::Lost:
      return QCoreApplication::translate("pq::bus", "失联，重试中");
  }
  return {};
}

// The lambdas share one timer through the shared_ptr, which keeps it alive after this function
// returns and puts readings and waits on the same scale.
BusClock BusClock::system() {
  auto timer = std::make_shared<QElapsedTimer>();
  timer->start();
  return {[timer] { return timer->elapsed(); },
          [timer](qint64 ms, const std::function<bool()>& stopped) {
            // ms is a point on the timer, not a duration: with ms 500 at reading 480, about 20 ms
            // remain, slept in slices of at most 10. A point already past returns at once.
            for (qint64 left = ms - timer->elapsed(); left > 0 && !stopped();
                 left = ms - timer->elapsed())
              QThread::msleep(static_cast<unsigned long>(std::min(left, kWaitSliceMs)));
          },
          [] { return QDateTime::currentDateTime(); }};
}

struct BusPatrolSequence::Instrument {
  BusInstrument facts;
  int failed_in_row = 0;
  LineSupervisor watch;  // the back-off of a lost instrument
  InstrumentState state = InstrumentState::Waiting;
};

BusPatrolSequence::BusPatrolSequence(ViewChannel<BusView> view, BusPlan plan, CycleOptions options,
                                     BusClock clock)
    : view_(std::move(view)), plan_(std::move(plan)), options_(options), clock_(std::move(clock)) {}

// An instrument that fails the page check stays in the patrol unconfirmed, and poll repeats the
// check. A failed identity read only leaves the identity unset.
void BusPatrolSequence::start(SequenceContext& context, std::vector<Instrument>& instruments) {
  LinkCore& link = context.link();
  const LinkSettings line = link.settings();
  for (Instrument& instrument : instruments) {
    if (context.stop_requested() || soft_stop_requested()) return;
    link.set_settings(LinkSettings{instrument.facts.address, line.port, line.baud});
    RequestCycle cycle(link, options_);
    instrument.facts.confirmed = lock_and_check_page(cycle, kPageWordLive, {}).confirmed;
    if (!instrument.facts.confirmed) continue;
    // The parameter page's identity, once: each run is kept with it.
    const ReadResult id =
        cycle.TX(search::kProbeFirstRegister, ValueKind::Bytes, search::kProbeRegisters);
    // The reply's first three bytes (address, function, byte count) are skipped; each register
    // then gives two bytes.
    if (id.good())
      instrument.facts.identity =
          search::probe_identity(id.reply.mid(3, 2 * search::kProbeRegisters));
  }
}

void BusPatrolSequence::run(SequenceContext& context) {
  LinkCore& link = context.link();
  // Kept because each poll overwrites the link's address; the settings are put back when the
  // patrol ends.
  const LinkSettings line = link.settings();
  const auto stopped = [&] { return context.stop_requested() || soft_stop_requested(); };
  std::vector<Instrument> instruments;
  instruments.reserve(plan_.addresses.size());
  counts_.clear();
  for (const int address : plan_.addresses) {
    // The supervisor gets the patrol's own clock, so its back-off runs on the same time as the
    // ticks. counts_ is filled in the same order, and the tick loop uses one index for both.
    instruments.push_back({BusInstrument{address, {}, false}, 0,
                           LineSupervisor({clock_.elapsed_ms, clock_.now}),
                           InstrumentState::Waiting});
    counts_.push_back({address, 0, 0, 0});
  }
  start(context, instruments);
  std::vector<BusInstrument> facts;
  for (const Instrument& instrument : instruments) facts.push_back(instrument.facts);
  if (recorder_ && !stopped()) recorder_->begin(facts);
  view_([facts](BusView& v) { v.bus_armed(facts); });

  const int interval = live::patrol_interval_ms(plan_.delay_seconds);
  live::PatrolRhythm rhythm(clock_.elapsed_ms(), interval);
  while (!stopped() && (plan_.ticks <= 0 || ticks_ < plan_.ticks)) {
    // Comes before the tick is taken, so that the rhythm sees the time after any wait for the
    // view.
    view_.wait_for_room(kViewBacklog, stopped);
    const qint64 tick = rhythm.take_next_tick(clock_.elapsed_ms());
    clock_.wait_until_ms(tick, stopped);
    if (stopped()) break;
    BusTick done{++ticks_, tick, 0, interval, 0};
    bool broken = false;
    for (std::size_t i = 0; i < instruments.size() && !broken && !stopped(); ++i) {
      Instrument& instrument = instruments[i];
      // A lost instrument waits for its try; the others do not wait for it.
      if (instrument.watch.lost() && !instrument.watch.try_due()) continue;
      ++done.polls;
      link.set_settings(LinkSettings{instrument.facts.address, line.port, line.baud});
      broken = !poll(link, instrument, counts_[i]);
    }
    tell();  // the tick's last poll: kept and told before the tick ends
    // Measured from the planned tick, so a late start counts too: planned at 2000 and finished at
    // 3300 gives 1300.
    done.took_ms = clock_.elapsed_ms() - tick;
    if (done.stretched()) ++stretched_;
    view_([done](BusView& v) { v.tick_done(done); });
    if (broken) break;
  }
  link.set_settings(line);
  view_([stopped = stopped()](BusView& v) { v.bus_ended(stopped); });
}

// Returns false only when a stop cut the poll short, and then nothing is counted or stored for it.
// A failed poll returns true, so the tick goes on to the next instrument.
bool BusPatrolSequence::poll(LinkCore& link, Instrument& instrument, Count& count) {
  const bool retry = instrument.watch.lost();
  CycleOptions options = options_;
  if (retry) options.read_attempts = 1;  // a try costs one time-out, not three
  RequestCycle cycle(link, options);
  // The previous poll is kept and told while this one's request travels.
  cycle.while_next_reply(std::exchange(untold_, nullptr));
  ReadResult block;
  bool stopped = false;
  if (!instrument.facts.confirmed) {
    // First poll after the start's check failed, or a try of a lost one: the
    // instrument may have been switched off and on, so page 0 again.
    instrument.facts.confirmed = lock_and_check_page(cycle, kPageWordLive, {}).confirmed;
    stopped = link.stop_requested();
  }
  if (!stopped && instrument.facts.confirmed) {
    block = cycle.TX(live::kFirstRegister, ValueKind::Float32, live::kRegisterCount);
    stopped = block.outcome == Outcome::Stopped;
  }
  cycle.run_while_reply();  // when no request went out
  if (stopped) return false;
  const QDateTime time = clock_.now();
  const int address = instrument.facts.address;
  if (block.good()) {
    ++count.good;
    instrument.failed_in_row = 0;
    if (retry) instrument.watch.line_works();
    instrument.state = InstrumentState::Answering;
    // Captures copies, since this runs later, when the instrument may already have changed.
    untold_ = [this, address, result = live::make_poll_result(block.values, time)] {
      if (recorder_) recorder_->kept(address, result);
      view_([address, result](BusView& v) { v.instrument_polled(address, result); });
    };
    return true;
  }
  ++count.failed;
  if (retry) {
    instrument.watch.try_failed();
    instrument.watch.request_failed();
  } else if (++instrument.failed_in_row >= std::max(plan_.lost_after, 1)) {
    // With lost_after 3, the first two failures in a row give Failing and the third gives Lost; 0
    // or less counts as 1. Clearing confirmed makes the next try lock page 0 again. count.lost
    // rises only here, so failed tries of a lost instrument add to count.failed alone.
    instrument.watch.line_gone();
    instrument.watch.request_failed();
    instrument.facts.confirmed = false;
    instrument.state = InstrumentState::Lost;
    ++count.lost;
  } else {
    instrument.state = InstrumentState::Failing;
  }
  untold_ = [this, address, time, failed = count.failed, state = instrument.state] {
    if (recorder_) recorder_->missed(address, time);
    view_([address, time, failed, state](BusView& v) {
      v.instrument_failed(address, time, failed, state);
    });
  };
  return true;
}

// Emptying untold_ before the call means that an outcome is told once, whether here or through
// poll.
void BusPatrolSequence::tell() {
  if (untold_) std::exchange(untold_, nullptr)();
}

}  // namespace pq::bus
