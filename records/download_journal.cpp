#include "records/download_journal.h"

namespace pq::records {

namespace {

QByteArray header_payload(int total, int record_size) {
  return QByteArray::number(total) + ' ' + QByteArray::number(record_size);
}

}  // namespace

// The newest download decides: when it got all its records there is nothing
// to resume.
std::optional<qint64> DownloadJournal::candidate(records::KeptDownload* kept) {
  journal::Journal* journal = keeper_.journal();
  if (!journal) return std::nullopt;
  const std::vector<journal::RunSummary> runs = journal->runs();
  for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
    if (it->kind != kRecordsRun) continue;
    // Another program downloads into it now: not ours to take up.
    if (it->live) return std::nullopt;
    std::optional<std::pair<int, int>> header;
    for (const journal::Capture& c : journal->captures(it->id)) {
      if (c.what != kHeaderCapture) continue;
      const QList<QByteArray> parts = c.payload.split(' ');
      if (parts.size() == 2) header = std::pair{parts[0].toInt(), parts[1].toInt()};
    }
    if (!header || it->records >= header->first || it->records == 0) return std::nullopt;
    kept->record_count = header->first;
    kept->record_size = header->second;
    int next = 1;
    for (journal::RecordBlockRow& b : journal->record_blocks(it->id)) {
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
  const std::optional<journal::RunSummary> run = keeper_.journal()->run(*id);
  return std::pair{run ? static_cast<int>(run->records) : 0, kept.record_count};
}

std::shared_ptr<const records::KeptDownload> DownloadJournal::resume() {
  auto kept = std::make_shared<records::KeptDownload>();
  const std::optional<qint64> id = candidate(kept.get());
  if (!id || !keeper_.journal()->reopen_run(*id)) return nullptr;
  resumed_ = run_ = *id;
  return kept;
}

void DownloadJournal::begin() {
  run_ = keeper_.begin(kRecordsRun);
  keeper_.capture(run_, kHeaderCapture, header_payload(total_, record_size_));
}

void DownloadJournal::end() {
  if (run_) keeper_.end(run_, true);
  run_ = resumed_ = 0;
}

void DownloadJournal::download_sized(int total, records::RecordLayout layout) {
  total_ = total;
  record_size_ = records::geometry(layout).record_bytes;
  view_.download_sized(total, layout);
}

// The journal first: the block is safe before anything else happens.
void DownloadJournal::rows_decoded(const records::RecordBlock& block) {
  if (!block.kept) {  // a resumed run has the kept ones already
    if (resumed_ && block.first_row == 1) {
      // The log changed: what the resumed run kept belongs to another log.
      end();
    }
    if (run_ == 0) begin();
    keeper_.block(run_, block.first_row, block.count, block.raw);
  }
  view_.rows_decoded(block);
}

// How much was kept tells the next download whether there is more to read.
void DownloadJournal::download_finished(const records::DownloadSummary& summary) {
  end();
  view_.download_finished(summary);
}

void DownloadJournal::download_aborted() {
  end();
  view_.download_aborted();
}

}  // namespace pq::records
