// The register map of the virtual instrument as the program's own link reads
// it: every block, its gaps, and the page word that switches the view.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "sim/measurement.h"
#include "sim_link.h"

using namespace pq;
using namespace pq::sim;
using namespace pq::sim::test;

namespace {

// The clock function handed over points at the ManualClock itself, so the clock must be declared
// before the SimLink and outlive it. Moving `clock.now` later in a test therefore moves the
// instrument's time at once.
SimConfig config_with(ManualClock& clock, int records = 3000,
                      RecordLayout layout = RecordLayout::Small, std::uint32_t seed = 1) {
  SimConfig c;
  c.model.clock = clock.clock();
  c.model.record_count = records;
  c.model.layout = layout;
  c.model.seed = seed;
  return c;
}

// `count` is in registers, not values: six registers read as Float32 give three numbers. The check
// is an EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value, so
// a failed read still returns, and callers that index the result check its size first where that
// matters.
std::vector<double> must_read(RequestCycle& link, int first, ValueKind kind, int count) {
  const ReadResult r = link.TX(first, kind, count);
  EXPECT_TRUE(r.good()) << "read " << count << " from " << first << ": " << outcome_name(r.outcome);
  return r.values;
}

TEST(RegisterMap, EveryBlockAnswersAndEveryGapIsRefused) {
  ManualClock clock;
  SimLink sim(config_with(clock));
  struct Case {
    int first, count;
    bool in_map;
  };
  // The refused rows mostly straddle an edge by one register: 28 +2 touches mapped register 28 and
  // unmapped 29. Blocks that touch can be read in one request, as 354 +255 does, running from
  // register 354 to 608.
  const Case cases[] = {
      {0, 2, true},     {2, 27, true},     {0, 29, true},    {64, 146, true},  {256, 54, true},
      {354, 16, true},  {370, 100, true},  {470, 100, true}, {608, 4, true},   {612, 2, true},
      {614, 100, true}, {2514, 100, true}, {354, 255, true}, {4096, 2, true},  {28, 2, false},
      {29, 1, false},   {62, 4, false},    {208, 4, false},  {255, 2, false},  {308, 4, false},
      {353, 2, false},  {2613, 2, false},  {4095, 2, false}, {4097, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << " +" << c.count);
    const QByteArray reply = sim.raw(build_read_frame(1, c.first, c.count));
    if (c.in_map) {
      // A good reply is two bytes per register plus five: address, function, byte count and a
      // two-byte CRC.
      ASSERT_EQ(reply.size(), 2 * c.count + 5);
      EXPECT_TRUE(reply_passes_crc(reply));
      // The byte count field is one byte wide and wraps for long reads. For 255 registers the data
      // is 510 bytes and the field holds 510 - 256 = 254, so both sides are cut to eight bits.
      EXPECT_EQ(std::uint8_t(reply[2]), std::uint8_t(2 * c.count));
    } else {
      EXPECT_EQ(reply, exception_reply(1, 3, 2));
    }
  }
  // Functions other than 3 and 16 are refused whole, and a zero count is an illegal value.
  QByteArray coils = build_read_frame(1, 0, 8);
  // The function byte is changed after the frame was built, so the old CRC has to be cut off and a
  // new one appended. With a stale CRC the frame would not be recognised, and no exception would
  // come back.
  coils[1] = char(1);
  coils.chop(2);
  append_crc(coils);
  EXPECT_EQ(sim.raw(coils), exception_reply(1, 1, 1));
  QByteArray none = build_block_read_frame(1, 256, 1);
  // Byte 5 is the low byte of the register count, so a count of 1 becomes 0.
  none[5] = 0;
  none.chop(2);
  append_crc(none);
  EXPECT_EQ(sim.raw(none), exception_reply(1, 3, 3));
}

TEST(RegisterMap, IdentityAndParametersAreKeptAcrossRequests) {
  ManualClock clock;
  SimLink sim(config_with(clock));
  RequestCycle link = sim.cycle();

  ASSERT_TRUE(link.lock_set(0));
  QByteArray identity;
  // Nine fields of three registers each cover registers 2 to 28, which ends exactly at the last
  // mapped register before the gap at 29.
  for (int reg = 2; reg <= 26; reg += 3) {
    const QByteArray field = link.para_call(reg);
    ASSERT_EQ(field.size(), 6) << reg;
    EXPECT_NE(field, QByteArray("  ")) << reg;
    identity += field;
  }
  // The first three fields of six characters, joined without separators. The trailing blank
  // belongs to the third field and pads it to six.
  EXPECT_TRUE(identity.startsWith("PQA-30V2.105H1.03 ")) << identity.toStdString();

  // Factory settings: ratios 1.0, voltage alarm 207..253 V enabled.
  EXPECT_EQ(must_read(link, 66, ValueKind::Float32, 6), (std::vector<double>{1.0, 1.0, 1.0}));
  EXPECT_EQ(must_read(link, 128, ValueKind::Int32, 2), std::vector<double>{1.0});
  EXPECT_EQ(must_read(link, 130, ValueKind::Float32, 4), (std::vector<double>{253.0, 207.0}));

  // What is written is read back, with its kind, on later requests.
  EXPECT_TRUE(link.TX_set(4, 0, 66, 2.5f));
  // The first argument picks the encoding: 4 sends a float, 1 a 32-bit integer. The register is
  // the second argument times 256 plus the third, so (0, 76) is register 76.
  EXPECT_TRUE(link.TX_set(1, 0, 76, 6.0f));
  EXPECT_TRUE(link.TX_set(4, 0, 196, -12.75f));
  EXPECT_TRUE(link.TX_set(1, 0, 64, -1.0f));
  EXPECT_EQ(must_read(link, 66, ValueKind::Float32, 2), std::vector<double>{2.5});
  EXPECT_EQ(must_read(link, 76, ValueKind::Int32, 2), std::vector<double>{6.0});
  EXPECT_EQ(must_read(link, 196, ValueKind::Float32, 2), std::vector<double>{-12.75});
  EXPECT_EQ(must_read(link, 64, ValueKind::Int32, 2), std::vector<double>{-1.0});

  // Read-only and unmapped registers refuse a write, and the instrument keeps its values.
  EXPECT_EQ(sim.raw(write_frame(1, 2, QByteArray("ABCD"))), exception_reply(1, 16, 2));
  EXPECT_EQ(sim.raw(write_frame(1, 256, float_to_bytes(1.0f))), exception_reply(1, 16, 2));
  // Four registers from 208 reach 211, but the block ends at 209. The write is refused as a whole:
  // register 208 still reads 2 afterwards, not the 1 that the frame carried for it.
  EXPECT_EQ(sim.raw(write_frame(1, 208, long_to_bytes(1) + long_to_bytes(2))),
            exception_reply(1, 16, 2));
  EXPECT_EQ(must_read(link, 208, ValueKind::Int32, 2), std::vector<double>{2.0});
  EXPECT_EQ(link.para_call(2), QByteArray("PQA-30"));
}

TEST(RegisterMap, WriteLogKeepsEveryWriteCarriedOutOrRefused) {
  ManualClock clock;
  SimLink sim(config_with(clock));
  RequestCycle link = sim.cycle();
  ASSERT_TRUE(link.lock_set(0));
  // The largest 32-bit integer needs a double on its way to the link. A float would round it up to
  // 2147483648, and the log below expects exactly 7fffffff.
  ASSERT_TRUE(link.TX_set(1, 0, 76, 2147483647.0));
  EXPECT_FALSE(link.TX_set(4, 1, 0, 1.5));                              // register 256 is read-only
  EXPECT_EQ(sim.raw(write_frame(1, 66, QByteArray("abc"))).size(), 5);  // odd byte count
  EXPECT_EQ(sim.raw(write_frame(7, 66, float_to_bytes(2.0f))), QByteArray());  // not ours

  const auto log = sim.peer->with_model([](RegisterModel& m) { return m.write_log(); });
  // Five writes were sent but four are expected, because the frame for address 7 leaves no entry.
  // The first entry is the lock, which is itself a write to register 0. A refused write is logged
  // with its data and the error it was given.
  const std::vector<WriteRecord> expected = {
      {0, long_to_bytes(0), ModbusError::None},
      {76, QByteArray::fromHex("7fffffff"), ModbusError::None},
      {256, float_to_bytes(1.5f), ModbusError::IllegalAddress},
      {66, QByteArray("abc"), ModbusError::IllegalValue},
  };
  // The loop below indexes `expected` by the length of `log`, so a difference in length has to end
  // the test here.
  ASSERT_EQ(log.size(), expected.size());
  for (std::size_t k = 0; k < log.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(log[k].first, expected[k].first);
    EXPECT_EQ(log[k].data.toHex(), expected[k].data.toHex());
    EXPECT_EQ(log[k].result, expected[k].result);
  }
}

TEST(RegisterMap, LiveBlockIsOneConsistentReadingThatMovesAndIntegrates) {
  ManualClock clock;
  SimLink sim(config_with(clock));
  RequestCycle link = sim.cycle();
  const std::vector<double> summary = must_read(link, 354, ValueKind::Float32, 16);
  // All 54 registers must come from one request. Each request for this block gives slightly
  // different values, so relations such as s = u * i would fail if the parts came from separate
  // reads.
  const std::vector<double> v = must_read(link, 256, ValueKind::Float32, 54);
  ASSERT_EQ(v.size(), 27u);
  const double u = v[0], i = v[1], p = v[2], q = v[3], s = v[4], pf = v[5];
  EXPECT_NEAR(u, 230.0, 5.0);
  EXPECT_GT(i, 1.0);
  EXPECT_LT(i, 10.0);
  EXPECT_NEAR(s, u * i, s * 1e-5);
  // The power triangle: active and reactive power squared add up to apparent power squared. The
  // tolerance is relative and leaves room for float rounding.
  EXPECT_NEAR(p * p + q * q, s * s, s * s * 1e-5);
  EXPECT_NEAR(pf, p / s, 1e-5);
  EXPECT_NEAR(v[6], std::acos(pf) * 180 / std::numbers::pi, 1e-3);
  EXPECT_NEAR(v[7], 50.0, 0.1);
  EXPECT_EQ(v[7], v[8]);
  EXPECT_GT(v[9], u * 1.3);  // voltage peaks around sqrt(2) x rms
  // At 230 V rms a sine peaks near 325 V, while the bound is 299 V, which leaves room for
  // harmonics that flatten the wave.
  EXPECT_LT(v[10], -u * 1.3);
  EXPECT_GT(v[11], i * 1.3);
  EXPECT_LT(v[12], -i * 1.3);
  // The load's active power must lie strictly between the block's highest and lowest values for
  // it.
  EXPECT_GT(v[13], p);
  EXPECT_LT(v[14], p);
  // Compared exactly, not within a tolerance: both blocks must show the same stored number.
  EXPECT_EQ(v[17], summary[0]);  // THD as the harmonic summary has it
  EXPECT_EQ(v[18], summary[4]);
  EXPECT_GT(v[17], 0.5);
  EXPECT_GT(v[18], v[17]);
  // The manual clock starts at 100.0, a value a float holds exactly, so equality is the right
  // check.
  EXPECT_EQ(v[19], clock.now);  // integration time in seconds
  EXPECT_GT(v[20], 0.0);
  EXPECT_EQ(v[20], v[21]);

  // The next reading differs a little.
  const std::vector<double> again = must_read(link, 256, ValueKind::Float32, 54);
  // The clock has not moved since the first read, so this change comes from the reading itself and
  // not from elapsed time.
  EXPECT_NE(again[0], u);
  EXPECT_NEAR(again[0], u, 2.0);
  EXPECT_NEAR(again[2], p, p * 0.05);

  // An hour later the integrators have run on by about one hour of the load.
  clock.now += 3600.0;
  const std::vector<double> later = must_read(link, 256, ValueKind::Float32, 54);
  EXPECT_EQ(later[19], clock.now);
  // Over one hour the gain in Wh equals the mean power in W, so this accepts a mean load from 610
  // to 1110 W.
  EXPECT_NEAR(later[20] - v[20], 860.0, 250.0);  // Wh
  EXPECT_GT(later[23], v[23]);                   // Ah
}

// Amplitude (peak) of order `k` over 1000 samples that hold two periods.
double dft_amplitude(const std::vector<double>& x, int order) {
  double re = 0, im = 0;
  const int n = static_cast<int>(x.size());
  for (int t = 0; t < n; ++t) {
    // With two periods in the buffer, order k makes 2k whole turns over the n samples. Whole turns
    // keep the orders from leaking into each other: order 1 repeats after 500 samples, and order
    // 50 makes 100 turns.
    const double a = 2 * std::numbers::pi * 2 * order * t / n;
    re += x[t] * std::cos(a);
    im -= x[t] * std::sin(a);
  }
  // A sine of amplitude A sums to A * n / 2, hence the factor 2 / n. With n = 1000, an amplitude
  // of 325 gives a sum of 162500, and this returns 325 again.
  return 2.0 * std::hypot(re, im) / n;
}

TEST(RegisterMap, WaveformIsBuiltFromTheHarmonicTables) {
  ManualClock clock;
  SimLink sim(config_with(clock));
  RequestCycle link = sim.cycle();
  // The word has its top bit set and does not fit a positive int32, so it is written as unsigned
  // and converted, keeping the bit pattern.
  ASSERT_TRUE(link.lock_set(static_cast<std::int32_t>(0x80000000u)));
  const std::vector<double> info = must_read(link, 0, ValueKind::Int16, 2);
  // The low byte carries the number of the current record page, so zero here means that the
  // measurement view is showing and the addresses below are not shadowed by records.
  EXPECT_EQ(int(info[1]) & 255, 0);
  const std::vector<double> summary = must_read(link, 354, ValueKind::Float32, 16);
  const std::vector<double> tables[2] = {must_read(link, 370, ValueKind::Float32, 100),
                                         must_read(link, 470, ValueKind::Float32, 100)};
  const std::vector<double> coefficient = must_read(link, 608, ValueKind::Float32, 4);
  const std::vector<double> zero = must_read(link, 612, ValueKind::Int16, 2);
  std::vector<double> wave[2];
  int address = 614;
  for (int c = 0; c < 2; ++c) {
    // `address` runs on across both channels: voltage samples fill registers 614 to 1613 and
    // current samples 1614 to 2613, in ten reads of 100 each.
    for (int b = 0; b < 10; ++b, address += 100) {
      for (double raw : must_read(link, address, ValueKind::Int16, 100))
        wave[c].push_back(coefficient[c] * (raw - zero[c]));
    }
  }
  // Everything taken from the locked snapshot has been read by now; the rest of the test works on
  // local copies.
  ASSERT_TRUE(link.lock_set(0x40000000));

  for (int c = 0; c < 2; ++c) {
    SCOPED_TRACE(c == 0 ? "voltage" : "current");
    const std::vector<double>& table = tables[c];
    ASSERT_EQ(table.size(), 50u);
    ASSERT_EQ(wave[c].size(), 1000u);
    // Entry 0 is the fundamental, given as 100 percent of itself, so order k is found at index k -
    // 1 and the distortion sum starts at index 1.
    EXPECT_EQ(table[0], 100.0);
    double squares = 0;
    for (int k = 1; k < 50; ++k) squares += table[k] * table[k];
    // The summary holds four values per channel, voltage first: distortion, fundamental rms, total
    // rms and crest factor. Current therefore starts at index 4.
    const double thd = summary[c == 0 ? 0 : 4];
    // Distortion is the root of the summed squares of the harmonics: two orders of 3 and 4 percent
    // alone would give 5 percent.
    EXPECT_NEAR(thd, std::sqrt(squares), 1e-3);

    // The spectrum of the samples is the table; its fundamental the summary's.
    const double fundamental = dft_amplitude(wave[c], 1);
    EXPECT_NEAR(fundamental / std::numbers::sqrt2, summary[c == 0 ? 1 : 5],
                summary[c == 0 ? 1 : 5] * 1e-3);
    for (int k = 2; k <= 50; ++k)
      EXPECT_NEAR(100.0 * dft_amplitude(wave[c], k) / fundamental, table[k - 1], 0.02)
          << "order " << k;

    // The rms of the samples is the summary's total, and the zero point leaves no offset.
    double sum = 0, sum_sq = 0, peak = 0;
    for (double x : wave[c]) {
      sum += x;
      sum_sq += x * x;
      peak = std::max(peak, std::abs(x));
    }
    const double rms = std::sqrt(sum_sq / 1000);
    EXPECT_NEAR(rms, summary[c == 0 ? 2 : 6], summary[c == 0 ? 2 : 6] * 2e-3);
    // The mean may be off by at most one raw count, as `coefficient` is the size of one count.
    EXPECT_NEAR(sum / 1000, 0.0, coefficient[c]);
    EXPECT_NEAR(peak / rms, summary[c == 0 ? 3 : 7], 0.01);
    // A zero point of 0 would let the offset check pass even if the subtraction were left out.
    EXPECT_NE(zero[c], 0.0);
  }
}

TEST(RegisterMap, HarmonicSnapshotHoldsStillUntilTheNextLock) {
  ManualClock clock;
  SimLink sim(config_with(clock));
  RequestCycle link = sim.cycle();
  ASSERT_TRUE(link.lock_set(static_cast<std::int32_t>(0x80000000u)));
  const auto table = must_read(link, 370, ValueKind::Float32, 100);
  const auto samples = must_read(link, 614, ValueKind::Int16, 100);
  clock.now += 5;
  // A live reading is taken on purpose and its values dropped, to show that neither it nor the
  // passing time disturbs the snapshot.
  must_read(link, 256, ValueKind::Float32, 54);
  EXPECT_EQ(must_read(link, 370, ValueKind::Float32, 100), table);
  EXPECT_EQ(must_read(link, 614, ValueKind::Int16, 100), samples);
  // Word 0 also takes a new snapshot, so the table read next must differ.
  ASSERT_TRUE(link.lock_set(0));
  EXPECT_NE(must_read(link, 370, ValueKind::Float32, 100), table);
}

TEST(RegisterMap, PageWordChoosesWhatRegistersZeroAndUpShow) {
  ManualClock clock;
  SimLink sim(config_with(clock, 2500));
  RequestCycle link = sim.cycle();
  struct Case {
    std::int64_t word;
    bool accepted;
    std::vector<double> info;  // registers 0 and 1 afterwards, as int16
  };
  // The rows run in order on one instrument, and a refused word must leave the view of the row
  // before it. With 2500 records of 1170 to a page, page 3 is the last with data. The final row
  // leaves page 1 current, which the checks after the loop rely on.
  const Case cases[] = {
      {0, true, {0, 0x0100}},   {0x40000000, true, {0, 0}}, {0x80000000, true, {0, 0x0100}},
      {3, true, {0, 3}},        {0x40000000, true, {0, 0}}, {-7, false, {0, 0}},
      {0x10000, false, {0, 0}}, {1, true, {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    const QByteArray frame = page_word_frame(static_cast<std::int32_t>(c.word));
    const QByteArray reply = sim.raw(frame);
    // A write is acknowledged with its own first six bytes, address to register count, followed by
    // a fresh CRC.
    QByteArray ack = frame.left(6);
    append_crc(ack);
    if (c.accepted)
      EXPECT_EQ(reply, ack);
    else
      EXPECT_EQ(reply, exception_reply(1, 16, 3));
    EXPECT_EQ(must_read(link, 0, ValueKind::Int16, 2), c.info);
  }
  // A record page shadows the whole space: the live block's registers hold records there.
  const QByteArray expected =
      sim.peer->with_model([](RegisterModel& m) { return m.records().read_page(1, 256, 54, {}); });
  const ReadResult shadowed = link.TX2(256, 54);
  ASSERT_TRUE(shadowed.good());
  // The data starts after three header bytes, and 54 registers are 108 bytes.
  EXPECT_EQ(shadowed.reply.mid(3, 108), expected);
  ASSERT_TRUE(link.TX2(60000, 1000).good());  // anything up to register 65535
  // Parameters cannot be written while a record page is current.
  EXPECT_FALSE(link.TX_set(4, 0, 66, 3.0f));
  ASSERT_TRUE(link.lock_set(0));
  // Still the factory value of 1.0, so the 3.0 refused above was not stored.
  EXPECT_EQ(must_read(link, 66, ValueKind::Float32, 2), std::vector<double>{1.0});
}

// `size` is in bytes per record, `capacity` in records per page, and `block_registers` is the
// length of one read, which must hold a whole number of records: 1680 registers are 3360 bytes, or
// 30 records of 112.
struct LayoutCase {
  RecordLayout layout;
  int records, size, capacity, block_registers;
};

class RecordPages : public testing::TestWithParam<LayoutCase> {};

TEST_P(RecordPages, HeaderAndRecordsReadAsTheDownloadWalksThem) {
  const LayoutCase lc = GetParam();
  ManualClock clock;
  SimLink sim(config_with(clock, lc.records, lc.layout));
  RequestCycle link = sim.cycle(2000);
  // 2400 small records give 2400 / 1170 + 1 = 3 pages. The loop goes one page further, where the
  // header must still be right and all sampled records must be blank.
  const int pages = lc.records / lc.capacity + 1;
  int counter = 0;
  double last_energy = -1, min_u = 1e9, max_u = 0;
  std::set<int> modes;
  for (int page = 1; page <= pages + 1; ++page) {
    ASSERT_TRUE(link.lock_set(page));
    EXPECT_EQ(must_read(link, 0, ValueKind::Int32, 6),
              (std::vector<double>{double(page), double(lc.records), double(lc.size)}));
    // The first, a middle and the last block of every page.
    const int blocks = (lc.capacity * lc.size / 2) / lc.block_registers;
    // For small records a page has 65520 / 1680 = 39 blocks, so blocks 0, 19 and 38 are read.
    for (int block : {0, blocks / 2, blocks - 1}) {
      const ReadResult read = link.TX2(6 + lc.block_registers * block, lc.block_registers);
      ASSERT_TRUE(read.good());
      const QByteArray& buffer = read.reply;
      ASSERT_EQ(buffer.size(), 2 * lc.block_registers + 5);
      const int per_block = 2 * lc.block_registers / lc.size;
      for (int r = 0; r < per_block; ++r) {
        // Counts from zero over the whole log: page 2, block 19, first record is 1170 + 19 * 30 =
        // 1740.
        const int index = (page - 1) * lc.capacity + block * per_block + r;
        const int at = 3 + r * lc.size;
        // Space past the end of the log must read as zeros. On page 3 of the small layout just 60
        // records remain, so its middle block is already blank.
        if (index >= lc.records) {
          EXPECT_EQ(buffer.mid(at, lc.size), QByteArray(lc.size, '\0')) << index;
          continue;
        }
        ++counter;
        ASSERT_TRUE(record_checksum_ok(buffer, at, lc.size)) << index;
        const double u = bytes_to_float(buffer, 0, at);
        const double i = bytes_to_float(buffer, 1, at);
        const double p = bytes_to_float(buffer, 2, at);
        EXPECT_NEAR(u, 230.0, 6.0) << index;
        EXPECT_NEAR(bytes_to_float(buffer, 4, at), u * i, u * i * 1e-4) << index;
        EXPECT_GT(p, 0.0);
        const double energy = bytes_to_float(buffer, 20, at);
        // Holds because the sampled records are visited in rising index order, across blocks and
        // pages alike. Starting from -1 lets the first record pass with an energy just above zero.
        EXPECT_GT(energy, last_energy) << index;
        last_energy = energy;
        min_u = std::min(min_u, u);
        max_u = std::max(max_u, u);
        // Fields are four bytes wide and the last one is the checksum, so this is the field just
        // before it: 26 of 28 in a 112-byte record, 135 of 137 in a 548-byte one.
        const int mode_field = lc.layout == RecordLayout::Small ? 26 : 135;
        modes.insert(bytes_to_long(buffer, mode_field, at));
        if (lc.layout == RecordLayout::Large) {
          EXPECT_GE(bytes_to_long(buffer, 26, at), 0);
          EXPECT_LE(bytes_to_long(buffer, 26, at), 1);
          EXPECT_EQ(bytes_to_float(buffer, 35, at), 100.0f);
          double squares = 0;
          // Fields 35 to 84 hold orders 1 to 50 in percent, so the sum leaves out the fundamental
          // at 35.
          for (int k = 36; k <= 84; ++k) squares += std::pow(bytes_to_float(buffer, k, at), 2);
          EXPECT_NEAR(bytes_to_float(buffer, 27, at), std::sqrt(squares), 1e-3);
          EXPECT_EQ(bytes_to_float(buffer, 27, at), bytes_to_float(buffer, 17, at));
          EXPECT_EQ(bytes_to_float(buffer, 29, at), u);
        }
      }
    }
  }
  // Guards against a walk that skipped its records and so checked nothing. The small layout
  // reaches 210 records here and the large one 31.
  EXPECT_GT(counter, 10);
  EXPECT_GT(max_u - min_u, 1.0);  // the voltage trends over the log
  EXPECT_EQ(modes, (std::set<int>{0, 1}));
}

// Both capacities are the most that fit in 65536 registers after the six of the header: 6 + 1170 *
// 56 = 65526 and 6 + 239 * 274 = 65492.
INSTANTIATE_TEST_SUITE_P(Layouts, RecordPages,
                         testing::Values(LayoutCase{RecordLayout::Small, 2400, 112, 1170, 1680},
                                         LayoutCase{RecordLayout::Large, 2400, 548, 239, 274}));

// The whole log of exactly one full page, walked as the download walks it:
// every record once, in order, then an empty page beyond.
TEST(RegisterMap, FullPageLogReadsEveryRecordOnceAndThenAnEmptyPage) {
  ManualClock clock;
  SimLink sim(config_with(clock, 1170));
  RequestCycle link = sim.cycle(2000);
  ASSERT_TRUE(link.lock_set(1));
  int index = 0;
  // 39 blocks of 30 records make exactly 1170. The last block ends at register 65525.
  for (int block = 0; block < 39; ++block) {
    const ReadResult read = link.TX2(6 + 1680 * block, 1680);
    ASSERT_TRUE(read.good());
    for (int r = 0; r < 30; ++r, ++index) {
      const QByteArray expected =
          sim.peer->with_model([index](RegisterModel& m) { return m.records().record(index); });
      ASSERT_EQ(read.reply.mid(3 + 112 * r, 112), expected) << index;
    }
  }
  EXPECT_EQ(index, 1170);
  // Page 2 is accepted although it holds no record, since 1170 / 1170 + 1 = 2. Its header still
  // reports the full count.
  ASSERT_TRUE(link.lock_set(2));
  EXPECT_EQ(must_read(link, 0, ValueKind::Int32, 6), (std::vector<double>{2, 1170, 112}));
  const ReadResult empty_page = link.TX2(6, 1680);
  ASSERT_TRUE(empty_page.good());
  EXPECT_EQ(empty_page.reply.mid(3, 3360), QByteArray(3360, '\0'));
}

TEST(RegisterMap, ASeedMakesTheSameInstrument) {
  const auto snapshot = [](std::uint32_t seed) {
    // Each call builds its own clock, starting at 100.0, and its own instrument, so two snapshots
    // can differ through the seed alone.
    ManualClock clock;
    SimLink sim(config_with(clock, 100, RecordLayout::Large, seed));
    RequestCycle link = sim.cycle();
    std::vector<double> all = must_read(link, 256, ValueKind::Float32, 54);
    for (double x : must_read(link, 354, ValueKind::Float32, 200)) all.push_back(x);
    for (double x : must_read(link, 614, ValueKind::Int16, 200)) all.push_back(x);
    // The record page is selected last, because from then on it would shadow the measurement
    // registers read above.
    EXPECT_TRUE(link.lock_set(1));
    const ReadResult block = link.TX2(6, 274);
    EXPECT_TRUE(block.good());
    for (char b : block.reply) all.push_back(b);
    return all;
  };
  EXPECT_EQ(snapshot(7), snapshot(7));
  EXPECT_NE(snapshot(7), snapshot(8));
}

}  // namespace

namespace {

// The stepped clock in-process: the same seed and requests give the same
// bytes, and the instrument's time moves on only with the requests.
TEST(RegisterMap, SteppedClockMovesOnWithEveryRequestItCarriesOut) {
  const auto session = [] {
    SimConfig config;
    config.model.seed = 3;
    // No clock is set here; each request moves the instrument's time on by half a second instead.
    config.model.step_ms = 500;
    config.model.record_count = 50;
    SimLink sim(config);
    std::vector<QByteArray> replies;
    for (const QByteArray& frame :
         {build_read_frame(1, 256, 54), page_word_frame(0), build_read_frame(1, 354, 16),
          build_read_frame(1, 614, 50), build_read_frame(1, 40, 2) /* refused */,
          build_read_frame(1, 256, 54)})
      replies.push_back(sim.raw(frame));
    return replies;
  };
  const std::vector<QByteArray> a = session();
  EXPECT_EQ(a, session());
  ASSERT_EQ(a.size(), 6u);
  // The first reply still shows 0, so the step is added after a request has been answered. The
  // refused read counts as well: five steps of 0.5 s give the 2.5 below.
  EXPECT_EQ(bytes_to_float(a[0], kIntegrationTime), 0.0f);
  EXPECT_EQ(bytes_to_float(a[5], kIntegrationTime), 2.5f);  // five requests later
  EXPECT_EQ(a[4], exception_reply(1, 3, 2));
}

}  // namespace
