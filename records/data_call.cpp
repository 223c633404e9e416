#include "records/data_call.h"

#include <QElapsedTimer>
#include <cmath>
#include <memory>
#include <optional>

#include "records/record_decode.h"
#include "records/time_estimate.h"

namespace pq::records {

namespace {

struct PageHeader {
  QString message;  // empty when the header names the expected page
  int record_count = 0;
  int record_size = 0;
  bool stopped = false;  // the link was stopped (shut-down) during the read
};

// Registers 0-5 of the page just locked, checked against its number.
PageHeader read_header(RequestCycle& link, int expected_page) {
  PageHeader header;
  const ReadResult read = link.TX(0, ValueKind::Int32, kHeaderRegisters);
  header.stopped = read.outcome == Outcome::Stopped;
  // A failed read gives page 0 here, so both parts of the message appear.
  int page = 0;
  if (read.good() && read.values.size() == 3) {
    page = static_cast<int>(read.values[0]);
    header.record_count = static_cast<int>(read.values[1]);
    header.record_size = static_cast<int>(read.values[2]);
  } else {
    header.message = QCoreApplication::translate("pq::records", "召测页面信息失败！\n\r");
  }
  if (page != expected_page)
    header.message +=
        QCoreApplication::translate("pq::records", "页面位置为第%1页，请重新定位！").arg(page);
  return header;
}

// The block read's reply timer: the window's timer plus the time the request
// and the reply take on the wire. A 3365-byte reply takes 3.5 s at 9600 baud,
// longer than the timer alone, and would never arrive in time.
CycleOptions block_options(CycleOptions options, const LinkSettings& settings, int registers) {
  const int bytes = 8 + 2 * registers + 5;
  const double wire_ms = bytes * 10.0 * 1000.0 / line_baud(settings.baud);
  options.reply_timeout_ms += static_cast<int>(std::ceil(wire_ms));
  return options;
}

// Why a header cannot be downloaded, or empty: a record size of neither
// layout would be decoded at the wrong stride, a negative count reported as
// success, a count past the list's rows lost.
QString header_refusal(const PageHeader& header) {
  if (!layout_for_size(header.record_size))
    return QCoreApplication::translate("pq::records",
                                       "页面信息有误：记录长度为%1字节，应为112或548，无法召测！")
        .arg(header.record_size);
  if (header.record_count < 0 || header.record_count > kMaxListRows)
    return QCoreApplication::translate("pq::records",
                                       "页面信息有误：记录数为%1，应为0至%2，无法召测！")
        .arg(header.record_count)
        .arg(kMaxListRows);
  return {};
}

// Calls to the window that may wait in its queue: two blocks with their progress.
constexpr int kCallsAheadOfWindow = 4;

}  // namespace

QString download_text(const char* text) { return QCoreApplication::translate("pq::records", text); }

// One run of the download: the state of data_call.
class DataCallSequence::Run {
 public:
  Run(DataCallSequence& owner, SequenceContext& context)
      : owner_(owner),
        context_(context),
        link_(context.link(), owner.options_.cycle),
        clock_(owner.options_.elapsed_ms) {
    if (!clock_) {
      auto timer = std::make_shared<QElapsedTimer>();
      timer->start();
      clock_ = [timer] { return timer->elapsed(); };
    }
  }

  void go() {
    const qint64 t0 = clock_();
    owner_.view_([](DownloadView& v) { v.download_begun(); });

    if (!link_.lock_set(1)) return fail(download_text(kLockFirstPageFailed));
    const PageHeader header = read_header(link_, 1);
    if (header.stopped) return abort();
    if (!header.message.isEmpty()) return fail(header.message);
    const QString refusal = header_refusal(header);
    if (!refusal.isEmpty()) return fail(refusal);

    total_ = header.record_count;
    layout_ = *layout_for_size(header.record_size);
    block_link_.emplace(context_.link(),
                        block_options(owner_.options_.cycle, context_.link().settings(),
                                      geometry(layout_).block_registers));
    const LinkSettings& settings = context_.link().settings();
    if (settings.port > 0 && !context_.link().network_mode()) {
      const double seconds = transfer_seconds(total_, header.record_size, settings.baud);
      if (seconds > kConfirmAboveSeconds &&
          !context_.prompter().confirm(estimate_question(seconds)))
        return abort();
      if (context_.stop_requested()) return abort();
    }
    owner_.view_(
        [total = total_, layout = layout_](DownloadView& v) { v.download_sized(total, layout); });

    // A download resumed hands over what was kept while its log is the same.
    const KeptDownload* kept = owner_.options_.resume.get();
    std::size_t kept_blocks = 0;
    if (kept && kept->record_count == total_ && kept->record_size == header.record_size)
      kept_blocks = kept->blocks.size();
    else if (kept && !kept->blocks.empty())
      context_.prompter().tell(download_text(kLogChanged));

    // Nothing left to read: finished at once, with no page locked beyond the end.
    if (done_ < total_) {
      const LayoutGeometry& g = geometry(layout_);
      const int pages = full_pages(layout_, total_) + 1;
      for (int page = 1; page <= pages && done_ < total_; ++page) {
        const std::size_t first_of_page = static_cast<std::size_t>(page - 1) * g.blocks_per_page;
        // A page kept whole (the first one always read: its first block
        // shows whether the log is the same) is not locked at all.
        const bool page_kept = page > 1 && first_of_page + g.blocks_per_page <= kept_blocks;
        if (!page_kept) {
          if (!link_.lock_set(page)) return fail(download_text(kLockPageFailed));
          const PageHeader again = read_header(link_, page);
          if (again.stopped) return abort();
          if (!again.message.isEmpty()) return fail(again.message);
        }
        for (int k = 0; k < g.blocks_per_page && done_ < total_; ++k) {
          if (owner_.soft_stop_requested() || context_.stop_requested()) return abort();
          const std::size_t index = first_of_page + static_cast<std::size_t>(k);
          if (index > 0 && index < kept_blocks) {
            hand_over(kept->blocks[index], true);
            continue;
          }
          const std::optional<QByteArray> reply = read_block(k);
          if (!reply) return abort();
          if (index == 0 && kept_blocks > 0 && *reply != kept->blocks[0]) {
            context_.prompter().tell(download_text(kLogChanged));
            kept_blocks = 0;
          }
          hand_over(*reply, index < kept_blocks);
        }
      }
    }
    finish(t0);
  }

 private:
  // The block read with the Retry/Cancel question after each failed read.
  std::optional<QByteArray> read_block(int k) {
    const LayoutGeometry& g = geometry(layout_);
    for (;;) {
      const ReadResult read = block_link_->TX2(block_first_register(layout_, k), g.block_registers);
      if (read.good()) return read.reply;
      if (read.outcome == Outcome::Stopped || context_.stop_requested()) return std::nullopt;
      if (!context_.prompter().retry(download_text(kBlockReadFailed))) return std::nullopt;
      if (context_.stop_requested()) return std::nullopt;
    }
  }

  // Decodes the records of a block up to the record count and hands them over.
  void hand_over(const QByteArray& reply, bool kept = false) {
    const int count = std::min(geometry(layout_).block_records, total_ - done_);
    RecordBlock block = decode_block(layout_, reply, count, done_ + 1);
    block.raw = reply;
    block.kept = kept;
    done_ += count;
    owner_.rows_ = done_;
    // Read faster than the window writes them (an instrument on a fast line),
    // blocks would pile up in the window's queue and be written several in
    // one go, holding up its screen; the next read waits for the window instead.
    owner_.view_.wait_for_room(kCallsAheadOfWindow, [this] {
      return owner_.soft_stop_requested() || context_.stop_requested();
    });
    owner_.view_([block = std::move(block)](DownloadView& v) { v.rows_decoded(block); });
    owner_.view_([done = done_, total = total_](DownloadView& v) { v.progress(done, total); });
  }

  void finish(qint64 t0) {
    DownloadSummary summary;
    summary.rows = done_;
    summary.record_count = total_;
    summary.elapsed = elapsed_text(clock_() - t0);
    summary.message = summary_message(total_, summary.elapsed);
    owner_.outcome_ = DownloadOutcome::Completed;
    owner_.view_([summary](DownloadView& v) { v.download_finished(summary); });
    context_.prompter().tell(summary.message);
  }

  // A failure with its message; a shut-down says nothing.
  void fail(const QString& message) {
    if (!context_.stop_requested()) context_.prompter().tell(message);
    abort();
  }

  void abort() {
    owner_.outcome_ = DownloadOutcome::Aborted;
    owner_.view_([](DownloadView& v) { v.download_aborted(); });
  }

  DataCallSequence& owner_;
  SequenceContext& context_;
  RequestCycle link_;
  std::optional<RequestCycle> block_link_;  // block reads, with their longer timer
  std::function<qint64()> clock_;
  RecordLayout layout_ = RecordLayout::Small;
  int total_ = 0;
  int done_ = 0;
};

DataCallSequence::DataCallSequence(ViewChannel<DownloadView> view, DownloadOptions options)
    : view_(view), options_(std::move(options)) {}

void DataCallSequence::run(SequenceContext& context) {
  outcome_ = DownloadOutcome::NotRun;
  rows_ = 0;
  Run(*this, context).go();
}

}  // namespace pq::records
