// How fast the virtual instrument answers the requests that matter for the
// download and acquisition measurements: it must never be the slow end of a line.
#include <benchmark/benchmark.h>

#include "link/codec.h"
#include "sim/sim_peer.h"

namespace {

using pq::sim::RecordLayout;

pq::sim::SimConfig config(RecordLayout layout) {
  pq::sim::SimConfig c;
  c.model.record_count = 100000;
  c.model.layout = layout;
  return c;
}

QByteArray lock_frame(std::int32_t page) {
  return pq::build_write_frame(1, 1, 0, 0, static_cast<float>(page));
}

void answer(benchmark::State& state, pq::sim::SimPeer& peer, const QByteArray& frame) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    const auto chunks = peer.on_bytes(frame);
    for (const auto& c : chunks) bytes += static_cast<std::size_t>(c.bytes.size());
    benchmark::DoNotOptimize(chunks);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

// One small-layout block: 30 records, 3365 reply bytes.
void BM_SmallRecordBlock(benchmark::State& state) {
  pq::sim::SimPeer peer(config(RecordLayout::Small));
  peer.on_bytes(lock_frame(3));
  answer(state, peer, pq::build_block_read_frame(1, 6 + 1680 * 17, 1680));
}
BENCHMARK(BM_SmallRecordBlock);

// One large-layout block: 1 record with its harmonic tables, 553 reply bytes.
void BM_LargeRecordBlock(benchmark::State& state) {
  pq::sim::SimPeer peer(config(RecordLayout::Large));
  peer.on_bytes(lock_frame(3));
  answer(state, peer, pq::build_block_read_frame(1, 6 + 274 * 100, 274));
}
BENCHMARK(BM_LargeRecordBlock);

void BM_LiveBlock(benchmark::State& state) {
  pq::sim::SimPeer peer(config(RecordLayout::Small));
  answer(state, peer, pq::build_read_frame(1, 256, 54));
}
BENCHMARK(BM_LiveBlock);

// A page-0 lock takes a new harmonic and waveform snapshot.
void BM_LockPageZero(benchmark::State& state) {
  pq::sim::SimPeer peer(config(RecordLayout::Small));
  answer(state, peer, lock_frame(0));
}
BENCHMARK(BM_LockPageZero);

}  // namespace

BENCHMARK_MAIN();
