// Writes the fuzz targets' seed corpus from real frames and files: replies
// of the virtual instrument (with and without line faults), record pages,
// the workbooks our writers make, a params file as pqlink writes it and
// measurement journals as the program keeps them.
// Usage: make_fuzz_seeds DIR (creates DIR/<target>/...). Run by hand when a
// format changes; the seeds are kept in the repository.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <functional>

#include "harmonics/acquisition_capture.h"
#include "harmonics/harmonic_registers.h"
#include "journal/journal.h"
#include "link/codec.h"
#include "live/patrol_journal.h"
#include "params/config_file.h"
#include "params/param_table.h"
#include "params/params_capture.h"
#include "platform/vts_file.h"
#include "records/download_journal.h"
#include "records/record_decode.h"
#include "records/record_layout.h"
#include "records/record_list.h"
#include "session/settings_workbook.h"
#include "sim/sim_peer.h"

namespace {

// Set by main before any seeds are made; put() resolves its paths against it.
QDir out_root;

// Makes the target's folder if needed and replaces a seed of the same name. A file that cannot be
// opened or is written short ends the program with status 1, so a partly written corpus is not
// taken for a finished one.
void put(const char* target, const QString& name, const QByteArray& bytes) {
  out_root.mkpath(QString::fromLatin1(target));
  QFile file(out_root.filePath(QStringLiteral("%1/%2").arg(QLatin1String(target), name)));
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
    std::exit(1);
  }
}

// Joins the chunks of the peer's answer into one array. The peer stays the caller's, so what one
// request changes in it, such as a locked page, still holds for the next request.
QByteArray ask(pq::sim::SimPeer& sim, const QByteArray& frame) {
  QByteArray reply;
  for (const pq::ReplyChunk& chunk : sim.on_bytes(frame)) reply += chunk.bytes;
  return reply;
}

// Builds the 8-byte head that the reply target cuts off its input, so that the target rebuilds the
// same request the seed's answer was made for. Bytes 6 and 7 stay zero, which makes the target try
// value index 0.
QByteArray pick(int mode, int address, int first, int count) {
  QByteArray p(8, '\0');
  p[0] = char(mode);
  p[1] = char(address);
  p[2] = char(first >> 8);
  // The casts keep the low eight bits: register 614 is 0x0266 and goes in as 02 and 66.
  p[3] = char(first);
  // The shift is 8 for mode 1 and 0 otherwise. A block read of 200 registers gets 00 and c8 in
  // bytes 4 and 5; a plain read of 54 has its count in byte 4, the only one the target reads for
  // it.
  p[4] = char(count >> 8 * (mode == 1));
  p[5] = char(count);
  return p;
}

pq::sim::SimConfig stepped(pq::records::RecordLayout layout) {
  pq::sim::SimConfig config;
  config.model.step_ms = 1000;
  config.model.record_count = 100;
  // The simulator has a layout enum of its own, so the value is translated by name and not cast.
  config.model.layout = layout == pq::records::RecordLayout::Large ? pq::sim::RecordLayout::Large
                                                                   : pq::sim::RecordLayout::Small;
  return config;
}

void reply_seeds() {
  pq::sim::SimPeer sim(stepped(pq::records::RecordLayout::Small));
  struct Read {
    const char* name;
    int first, count;
  } reads[] = {{"identity", 2, 27}, {"live", 256, 54}, {"params", 128, 72}, {"keepalive", 4096, 2}};
  // The head and the frame are made from the same numbers. If they differed, the target would
  // judge the answer against another request and the seed would stop short of the decoding checks.
  for (const Read& r : reads)
    put("reply", QStringLiteral("read-%1").arg(QLatin1String(r.name)),
        pick(0, 1, r.first, r.count) + ask(sim, pq::build_read_frame(1, r.first, r.count)));
  put("reply", QStringLiteral("block-read-waveform"),
      pick(1, 1, 614, 200) + ask(sim, pq::build_block_read_frame(1, 614, 200)));
  // A write of a float: the mode byte's top bit clear sends a float32.
  QByteArray write_pick = pick(2, 1, 0, 0);
  // For a write the target takes bytes 2 and 3 as two separate arguments, here 0 and 130, and
  // bytes 4 to 7 as the float. The last two are already zero, so the value is 43 7d 00 00.
  write_pick[2] = char(0);
  write_pick[3] = char(130);
  write_pick[4] = char(0x43);  // 253.0f big-endian
  write_pick[5] = char(0x7d);
  put("reply", QStringLiteral("write-float"),
      write_pick + ask(sim, pq::build_write_frame(1, 2, 0, 130, 253.0)));

  struct Fault {
    const char* name;
    void (*set)(pq::sim::FaultSettings&);
  } faults[] = {
      {"exception", [](pq::sim::FaultSettings& f) { f.exception_every = 1; }},
      {"bad-crc", [](pq::sim::FaultSettings& f) { f.bad_crc_every = 1; }},
      {"garbage", [](pq::sim::FaultSettings& f) { f.garbage_bytes = 7; }},
      {"wrong-address", [](pq::sim::FaultSettings& f) { f.wrong_address_every = 1; }},
      {"wrong-function", [](pq::sim::FaultSettings& f) { f.wrong_function_every = 1; }},
      {"parity", [](pq::sim::FaultSettings& f) { f.parity_every = 1; }},
  };
  for (const Fault& fault : faults) {
    // Fresh settings in each round, so that a seed shows one kind of fault and not those of the
    // rounds before it.
    pq::sim::FaultSettings settings;
    fault.set(settings);
    sim.set_faults(settings);
    put("reply", QStringLiteral("fault-%1").arg(QLatin1String(fault.name)),
        pick(0, 1, 256, 6) + ask(sim, pq::build_read_frame(1, 256, 6)));
  }
  // Clears the last fault of the loop, which would otherwise still be set for the request below.
  sim.set_faults({});
  put("reply", QStringLiteral("raw-unknown-function"),
      QByteArray("\x01\x04\x00\x00\x00\x02\x71\xcb", 8) +
          ask(sim, QByteArray("\x01\x04\x00\x00\x00\x02\x71\xcb", 8)));
}

void record_seeds() {
  using pq::records::RecordLayout;
  for (RecordLayout layout : {RecordLayout::Small, RecordLayout::Large}) {
    pq::sim::SimConfig config = stepped(layout);
    pq::sim::FaultSettings faults;
    // Set before the peer is made, since it takes the whole configuration at construction.
    faults.bad_records = {2};
    config.faults = faults;
    pq::sim::SimPeer sim(config);
    // The answer is dropped: only the effect on this peer counts, and the reads below go to the
    // same one.
    ask(sim, pq::build_write_frame(1, 1, 0, 0, 1));  // lock page 1
    const pq::records::LayoutGeometry& g = pq::records::geometry(layout);
    const QString name =
        layout == RecordLayout::Small ? QStringLiteral("small") : QStringLiteral("large");
    QByteArray head(4, '\0');
    head[0] = char(layout == RecordLayout::Large);
    // The target takes this byte modulo block_records + 1, so the value itself survives and asks
    // for a full block. Bytes 2 and 3 stay zero, which puts the first record in list row 1.
    head[1] = char(g.block_records);
    put("records", QStringLiteral("page-header-%1").arg(name),
        head + ask(sim, pq::build_read_frame(1, 0, pq::records::kHeaderRegisters)));
    const int first = pq::records::block_first_register(layout, 0);
    // Starts at the register of block 0 and reads one whole block, so the reply matches the count
    // in the head.
    put("records", QStringLiteral("block-%1").arg(name),
        head + ask(sim, pq::build_block_read_frame(1, first, g.block_registers)));
  }
}

void vts_seeds() {
  using pq::Workbook;
  Workbook settings;
  pq::app::SettingsToSave s;
  s.device_title = QStringLiteral("电能质量分析仪");
  s.entries = {1, 2, 19200, 0, 0, 0};
  s.port_position = 1;
  s.export_folder = QStringLiteral("/home/user/文档");
  pq::app::write_settings(settings, s);
  Workbook formatted;
  formatted.set_sheet_name(1, QStringLiteral("参数"));
  formatted.set_number(1, 3, 2, 1.5);
  formatted.set_format(1, 3, 2, QStringLiteral("0.00"));
  // A text far to the right of the number, a row count beyond both cells and a second sheet give
  // the reader sections that a plain small table would lack.
  formatted.set_text(1, 7, 200, QStringLiteral("文字"));
  formatted.set_row_count(1, 40);
  formatted.add_sheet(QStringLiteral("第二页"));
  formatted.set_number(2, 1, 1, -2.25e10);
  // The books are held by reference, so the workbooks above must outlive the array.
  struct Book {
    const char* name;
    const Workbook& book;
  } books[] = {{"para", settings},
               {"data-template", pq::records::blank_record_list()},
               {"formats-two-sheets", formatted}};
  for (const Book& b : books) {
    const QByteArray file = pq::vts_bytes(b.book);
    // Each book gives two seeds. A leading 1 makes the target read the file as it stands.
    put("vts", QStringLiteral("%1-file").arg(QLatin1String(b.name)), QByteArray(1, '\1') + file);
    // A leading 0 makes the target build the header itself, so the 32 header bytes are cut off
    // here: 8 + 4 + 4 + 8 + 4 + 4. If the header grew, this number and the target's own header
    // would have to change together.
    put("vts", QStringLiteral("%1-payload").arg(QLatin1String(b.name)),
        QByteArray(1, '\0') + file.mid(32));
  }
}

void params_seeds() {
  pq::sim::SimPeer sim(stepped(pq::records::RecordLayout::Small));
  std::vector<pq::params::ReadValue> values;
  int k = 0;
  for (const pq::params::ValueSlot& slot : pq::params::value_slots()) {
    const QByteArray reply = ask(sim, pq::build_read_frame(1, slot.reg, 2));
    // Keeps a pointer into the slot table rather than a copy, and starts with no value, which
    // stands for "not read".
    pq::params::ReadValue v{&slot, {}};
    // k is raised before the test, so the 17th, 34th and so on are left without a value.
    if (++k % 17 != 0) {  // now and then one "not read"
      v.value = slot.wire == pq::params::WireKind::Int32 ? double(pq::bytes_to_long(reply, 0))
                                                         : double(pq::bytes_to_float(reply, 0));
    }
    values.push_back(v);
  }
  QStringList identity;
  // 27 registers are 54 bytes, found after the 3 bytes that open the reply. The loop below cuts
  // them into nine texts of 6 bytes.
  const QByteArray id = ask(sim, pq::build_read_frame(1, 2, 27)).mid(3, 54);
  for (int i = 0; i < 9; ++i) identity << QString::fromLatin1(id.mid(6 * i, 6));
  put("params", QStringLiteral("whole-table"),
      pq::params::format_config(pq::params::identity_line(identity), values));
  // Keeps the first four slots. They come before the first skipped one, the 17th, so all of them
  // carry a value; this file also has no identity text.
  values.resize(4);
  put("params", QStringLiteral("four-values"), pq::params::format_config(QString(), values));
}

// A view that shows nothing: the acquisition capture passes every call on.
class NoView : public pq::harmonics::AcquisitionView {
 public:
  void acquisition_started() override {}
  void show_progress(int) override {}
  void put_summary(const pq::harmonics::HarmonicSummary&) override {}
  void put_harmonics(const std::vector<double>&, const std::vector<double>&) override {}
  void put_samples(int, int, const std::vector<double>&) override {}
  void redraw_charts() override {}
  void acquisition_ended() override {}
};

// A journal written by `fill` through the program's own writer, closed (the
// log folded into the file) and read whole.
QByteArray journal_file(const std::function<void(pq::journal::Journal&)>& fill) {
  // The folder and the journal in it are removed when the function returns, so the caller gets the
  // bytes and not a path.
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("journal.sqlite"));
  {
    QString note, error;
    // The inner scope ends the journal's life before the file is read. Read earlier, the file
    // could lack rows still in the write-ahead log.
    auto j = pq::journal::Journal::open(path, &note, &error);
    if (!j) {
      std::fprintf(stderr, "cannot open a journal: %s\n", qPrintable(error));
      std::exit(1);
    }
    fill(*j);
  }
  QFile file(path);
  // A "-wal" file still there means the log was not folded in, and the main file alone would be an
  // incomplete seed.
  if (!file.open(QIODevice::ReadOnly) || QFile::exists(path + QStringLiteral("-wal"))) {
    std::fprintf(stderr, "journal %s not closed whole\n", qPrintable(path));
    std::exit(1);
  }
  return file.readAll();
}

// A fixed instant and a fixed offset of 28800 seconds, so that the times in the seeds depend
// neither on the clock nor on the time zone of the machine that makes them.
const QDateTime kStart = QDateTime::fromMSecsSinceEpoch(1765800000000, Qt::OffsetFromUTC, 8 * 3600);

pq::journal::RunStart run_start(const QString& kind) {
  pq::journal::RunStart s;
  s.kind = kind;
  s.start = kStart;
  s.address = 1;
  s.line = QStringLiteral("/dev/ttyUSB0");
  s.baud = 9600;
  s.identity = QStringLiteral("PQ-3000 V1.2");
  s.program_version = QStringLiteral("pqdesk 1.0");
  return s;
}

// A patrol of a minute and a half, a poll every 20 s, two of them failed.
void patrol(pq::journal::Journal& j, bool ended) {
  const qint64 run = j.begin_run(run_start(pq::live::kPatrolRun));
  for (int i = 0; i < 5; ++i) {
    // Polls fall at 0, 20 and 60 seconds and gaps at 40 and 80, so one gap lies between polls and
    // the other closes the run.
    const QDateTime t = kStart.addSecs(20 * i);
    if (i == 2 || i == 4) {
      j.append_gap(run, t);
      continue;
    }
    std::vector<double> values;
    // The values differ by column and by poll, so a mix-up shows: value 3 of poll 1 is 220 + 3 +
    // 0.5 = 223.5.
    for (int v = 0; v < pq::journal::kPollValues; ++v) values.push_back(220.0 + v + 0.5 * i);
    j.append_poll(run, t, values);
  }
  // Without this call the run stays open in the file, with no end time for a reader to rely on.
  if (ended) j.end_run(run, true, kStart.addSecs(100));
}

// A whole acquisition as the harmonics window keeps it (small whole numbers:
// a short payload).
void acquisition(pq::journal::Journal& j, const QDateTime& at) {
  const qint64 run = j.begin_run(run_start(pq::harmonics::kHarmonicsRun));
  NoView view;
  // The callback stores the payload under the run begun above, so the calls that feed the capture
  // must all come before end_run.
  pq::harmonics::AcquisitionCapture capture(view, [&](const QByteArray& payload) {
    j.append_capture(run, at, pq::harmonics::kAcquisitionCapture, payload);
  });
  capture.acquisition_started();
  capture.put_summary({{3, 220, 221, 12, 5, 6}});
  std::vector<double> voltage(pq::harmonics::kOrders), current(pq::harmonics::kOrders);
  for (int k = 0; k < pq::harmonics::kOrders; ++k) {
    // Index 0 is 100 in both lists. After it the voltage has 2 at even places and the current 4 at
    // multiples of three: index 6 gives 2 and 4, index 1 gives 0 and 1.
    voltage[std::size_t(k)] = k == 0 ? 100 : (k % 2 == 0 ? 2 : 0);
    current[std::size_t(k)] = k == 0 ? 100 : (k % 3 == 0 ? 4 : 1);
  }
  capture.put_harmonics(voltage, current);
  for (int channel = 0; channel < 2; ++channel) {
    std::vector<double> samples;
    // Whole numbers from -9 to 9 along a sine of about 50 samples a cycle; sample 12 is near the
    // crest and gives 9.
    for (int i = 0; i < pq::harmonics::kSamplesPerChannel; ++i)
      samples.push_back(std::round(9 * std::sin(i * 0.1257)));
    capture.put_samples(channel, 0, samples);
  }
  capture.acquisition_ended();
  j.end_run(run, true, at.addSecs(5));
}

// A download of the large layout stopped after two blocks: the journal keeps
// the header and both replies as the instrument sent them.
void download(pq::journal::Journal& j) {
  using pq::records::RecordLayout;
  pq::sim::SimPeer sim(stepped(RecordLayout::Large));
  ask(sim, pq::build_write_frame(1, 1, 0, 0, 1));  // lock page 1
  const pq::records::LayoutGeometry& g = pq::records::geometry(RecordLayout::Large);
  int step = 0;
  struct NoView : pq::records::DownloadView {
    void download_begun() override {}
    void download_sized(int, RecordLayout) override {}
    void rows_decoded(const pq::records::RecordBlock&) override {}
    void progress(int, int) override {}
    void download_finished(const pq::records::DownloadSummary&) override {}
    void download_aborted() override {}
  } none;
  // The clock moves on one second at each call, so successive entries get different times that are
  // the same on each run. It holds step by reference, as the keeper holds the journal by pointer,
  // so both must outlive it.
  pq::journal::RunKeeper keeper(
      &j, [](const QString& kind) { return run_start(kind); },
      [&] { return kStart.addSecs(step++); });
  pq::records::DownloadJournal kept(keeper, none);
  kept.download_sized(100, RecordLayout::Large);
  for (int k = 0; k < 2; ++k) {
    const QByteArray reply = ask(
        sim, pq::build_block_read_frame(
                 1, pq::records::block_first_register(RecordLayout::Large, k), g.block_registers));
    // The first row follows from the block number: block 0 starts at row 1 and block 1 at 1 +
    // block_records.
    pq::records::RecordBlock block = pq::records::decode_block(
        RecordLayout::Large, reply, g.block_records, 1 + k * g.block_records);
    // The reply is attached by hand before the block is passed on, because the journal keeps the
    // raw bytes.
    block.raw = reply;
    kept.rows_decoded(block);
  }
  kept.download_aborted();
}

// A parameter read stopped after three values, one of them not answered.
QByteArray params_read() {
  pq::params::ParamsCaptureDoc doc;
  doc.identity = QStringLiteral("PQ-3000 V1.2");
  doc.finished = false;
  doc.failed = 1;
  // The words and the number must agree: 3fc00000 is the float 1.5 and 00000002 the integer 2. The
  // third value has neither words nor number and is the one counted in failed.
  doc.values = {
      {66, QStringLiteral("float32"), QStringLiteral("editor"), QStringLiteral("电压倍率："),
       QByteArray::fromHex("3fc00000"), 1.5, QStringLiteral("1.5")},
      {76, QStringLiteral("int32"), QStringLiteral("editor"), QStringLiteral("背光时间："),
       QByteArray::fromHex("00000002"), 2.0, QStringLiteral("30秒")},
      {130,
       QStringLiteral("float32"),
       QStringLiteral("upper"),
       QStringLiteral("电压报警 上限值"),
       {},
       std::nullopt,
       QString()}};
  return pq::params::params_capture_json(doc);
}

void journal_seeds() {
  using pq::journal::Journal;
  // Kept in a variable because the truncated and newer-schema seeds below are made from the same
  // bytes.
  const QByteArray patrols = journal_file([](Journal& j) {
    patrol(j, true);
    patrol(j, false);  // never ended: counted when read, looked through at opening
  });
  put("journal", QStringLiteral("patrol-with-gaps"), QByteArray(1, '\0') + patrols);
  put("journal", QStringLiteral("patrol-with-acquisition"),
      QByteArray(1, '\0') + journal_file([](Journal& j) {
        patrol(j, true);
        acquisition(j, kStart.addSecs(30));
      }));
  put("journal", QStringLiteral("records-download"),
      QByteArray(1, '\0') + journal_file([](Journal& j) { download(j); }));
  put("journal", QStringLiteral("params-read"),
      QByteArray(1, '\0') + journal_file([](Journal& j) {
        const qint64 run = j.begin_run(run_start(pq::params::kParamsRun));
        j.append_capture(run, kStart, pq::params::kParamsCapture, params_read());
        j.end_run(run, true, kStart.addSecs(3));
      }));
  // Half the file and 100 bytes more: SQLite's 100-byte header survives, and the cut falls inside
  // a page instead of between two.
  put("journal", QStringLiteral("truncated"),
      QByteArray(1, '\0') + patrols.left(patrols.size() / 2 + 100));
  // A file of a newer program: the schema number in the header raised.
  QByteArray newer = patrols;
  // Byte 63 is the lowest of the four, so this works while the schema number plus one fits in a
  // byte. The copy is changed, not patrols.
  newer[63] = char(pq::journal::kSchemaVersion + 1);  // user_version, big-endian at 60
  put("journal", QStringLiteral("newer-schema"), QByteArray(1, '\0') + newer);
  // The single byte is needed: the target returns at once on an input of no bytes, and with it
  // goes on to open a journal file of zero length.
  put("journal", QStringLiteral("empty-file"), QByteArray(1, '\0'));

  // The capture payload alone.
  QByteArray payload;
  // The file's bytes are ignored here. The payload is copied out while the journal is still open,
  // and with one acquisition in it the loop finds one capture.
  journal_file([&](Journal& j) {
    acquisition(j, kStart);
    for (const pq::journal::RunSummary& r : j.runs())
      for (const pq::journal::Capture& c : j.captures(r.id)) payload = c.payload;
  });
  // A leading 1 sends the rest to the capture readers instead of opening it as a journal.
  put("journal", QStringLiteral("capture-acquisition"), QByteArray(1, '\1') + payload);
  put("journal", QStringLiteral("capture-params-read"), QByteArray(1, '\1') + params_read());
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 2) {
    std::fputs("usage: make_fuzz_seeds DIR\n", stderr);
    return 2;
  }
  // Must come before the seeds, which all write below this folder. They need no order among
  // themselves, as each makes its own simulator, workbooks or journals.
  out_root = QDir(QString::fromLocal8Bit(argv[1]));
  reply_seeds();
  record_seeds();
  vts_seeds();
  params_seeds();
  journal_seeds();
  return 0;
}
