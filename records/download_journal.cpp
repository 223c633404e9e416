#include "records/download_journal.h"

namespace pq::journal {

namespace {

QByteArray header_payload(int total, int record_size) {
  return QByteArray::number(total) + ' ' + QByteArray::number(record_size);
}

}  // namespace

DownloadJournal::DownloadJournal(Journal& journal, RunStart start, std::function<QDateTime()> now)
    : journal_(journal), start_(std::move(start)), now_(std::move(now)) {
  start_.kind = kRecords;
}

// The newest download decides: when it got all its records there is nothing
// to resume.
std::optional<qint64> DownloadJournal::candidate(records::KeptDownload* kept) {
  const std::vector<RunSummary> runs = journal_.runs();
  for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
    if (it->kind != kRecords) continue;
    // Another program downloads into it now: not ours to take up.
    if (it->live) return std::nullopt;
    std::optional<std::pair<int, int>> header;
    for (const Capture& c : journal_.captures(it->id)) {
      if (c.what != kHeaderCapture) continue;
      const QList<QByteArray> parts = c.payload.split(' ');
      if (parts.size() == 2) header = std::pair{parts[0].toInt(), parts[1].toInt()};
    }
    if (!header || it->records >= header->first || it->records == 0) return std::nullopt;
    kept->record_count = header->first;
    kept->record_size = header->second;
    int next = 1;
    for (RecordBlockRow& b : journal_.record_blocks(it->id)) {
      if (b.first_record != next) break;  // a hole: the rest is read again
      next += b.count;
      kept->blocks.push_back(std::move(b.raw));
    }
    if (kept->blocks.empty()) return std::nullopt;
    return it->id;
  }
  return std::nullopt;
}

std::optional<std::pair<int, int>> DownloadJournal::resumable() {
  records::KeptDownload kept;
  const std::optional<qint64> id = candidate(&kept);
  if (!id) return std::nullopt;
  const std::optional<RunSummary> run = journal_.run(*id);
  return std::pair{run ? static_cast<int>(run->records) : 0, kept.record_count};
}

std::shared_ptr<const records::KeptDownload> DownloadJournal::resume() {
  auto kept = std::make_shared<records::KeptDownload>();
  const std::optional<qint64> id = candidate(kept.get());
  if (!id || !journal_.reopen_run(*id)) return nullptr;
  resumed_ = run_ = *id;
  return kept;
}

void DownloadJournal::begin() {
  start_.start = now_();
  run_ = journal_.begin_run(start_);
  journal_.append_capture(run_, now_(), kHeaderCapture, header_payload(total_, record_size_));
}

void DownloadJournal::sized(int total, records::RecordLayout layout) {
  total_ = total;
  record_size_ = records::geometry(layout).record_bytes;
  if (!resumed_) begin();
}

void DownloadJournal::block(const records::RecordBlock& block) {
  if (block.kept) return;  // in the run already
  if (resumed_ && block.first_row == 1) {
    // The log changed: what the resumed run kept belongs to another log.
    journal_.end_run(run_, true, now_());
    resumed_ = 0;
    begin();
  }
  journal_.append_block(run_, block.first_row, block.count, block.raw);
}

void DownloadJournal::ended(bool completed) {
  (void)completed;  // how much was kept tells the next download
  if (run_) journal_.end_run(run_, true, now_());
  run_ = resumed_ = 0;
}

}  // namespace pq::journal
