// The measurement journal: one SQLite database that keeps every run of the
// link work (patrols, record downloads, harmonic acquisitions, parameter
// reads) as it happens, shared by pqdesk and pqlink.
//
// Any number of programs (pqdesk, pqlink) may have it open at once; each
// holds a lock for every run it records (journal/run_locks.h), so a run is
// known to be live while its program runs and unfinished once it is gone.
// Readers (exports, reports, listings) open it read-only and change nothing.
//
// Every poll is its own commit in a write-ahead log: a killed process loses
// at most the poll being written. Commits do not wait for the disk
// (synchronous=NORMAL); a thread of the journal's own checkpoints the log
// every kSyncIntervalMs while there are new commits, syncing it to the disk,
// so a power cut loses about the last second. The beginning and the end of a
// run are synced at once. A log grown past 64 MB (polls back to back) is
// checkpointed by the writer between two commits and starts again. A write
// that fails (a full disk) keeps its rows in memory, tells once, and writes
// them with the next append that succeeds.
//
// Thread-safe: in pqdesk the link thread appends a patrol's polls while the
// GUI thread keeps other runs and lists them.
#pragma once

#include <QDateTime>
#include <QString>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "journal/poll_blob.h"

struct sqlite3;
struct sqlite3_stmt;

namespace pq::journal {

class RunLocks;

// The schema this program writes. Older files are brought up to it on
// opening (migrations in journal_schema.cpp); newer ones are set aside.
inline constexpr int kSchemaVersion = 3;
inline constexpr qint64 kSyncIntervalMs = 1000;
// Rows kept in memory while writes fail; older ones give way beyond this.
inline constexpr std::size_t kPendingLimit = 200000;

// What a run is recorded with when it starts.
struct RunStart {
  QString kind;
  QDateTime start;  // any time spec; stored in UTC with its offset
  int address = 0;
  QString line;  // the serial device or "host:port"
  int baud = 0;  // 0 over the network
  QString identity;
  QString program_version;
};

struct RunSummary {
  qint64 id = 0;
  QString kind;
  qint64 start_ms = 0;  // UTC milliseconds since the epoch
  int utc_offset_s = 0;
  std::optional<qint64> end_ms;  // none while live, or when the run never ended (a crash)
  bool clean = false;
  bool live = false;  // a program records it now
  int address = 0;
  QString line;
  int baud = 0;
  QString identity;
  QString program_version;
  qint64 polls = 0;                  // good polls
  qint64 gaps = 0;                   // failed polls
  qint64 blocks = 0;                 // record blocks
  qint64 records = 0;                // records in them
  qint64 captures = 0;               // acquisitions and parameter reads
  qint64 first_ms = 0, last_ms = 0;  // span of the polls (0 without)
  bool noticed = false;              // the user was told it did not end cleanly
  QString group;                     // shared by runs begun together as one; empty for none

  // Local start time as the run saw it.
  QDateTime start_local() const;
  // Not ended, and nobody records it any more: its program was ended.
  bool unfinished() const { return !end_ms && !live; }
};

struct PollRow {
  qint64 t_ms = 0;
  bool gap = false;
  float values[kPollValues] = {};
};

struct Capture {
  qint64 t_ms = 0;
  QString what;
  QByteArray payload;
};

struct RecordBlockRow {
  int first_record = 0;
  int count = 0;
  QByteArray raw;
};

struct OpenOptions {
  // SQLite VFS by name (tests inject failing writes); the default when empty.
  QString vfs;
};

// The words a run's state is shown with in lists: live, ended cleanly or not.
QString run_state_text(const RunSummary& run);

// Where the journal lives by default: $XDG_DATA_HOME/pqdesk/journal.sqlite,
// ~/.local/share/pqdesk/journal.sqlite without it.
QString default_journal_path();

class Journal {
 public:
  ~Journal();
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  // Opens or creates the journal at `path`. A file that is not a journal,
  // is damaged or comes from a newer program is moved aside to
  // path + ".damaged" (replacing an older one there) and a fresh journal is
  // started; *note then says so in the program's words. Null with *error
  // when no journal can be had at all (the folder cannot be written).
  // Any number of programs may open the same file at once, a new one
  // included; a file is set aside only when no other program has it open.
  static std::unique_ptr<Journal> open(const QString& path, QString* note, QString* error,
                                       const OpenOptions& options = {});
  // Opens the journal at `path` for reading only: nothing is created,
  // migrated, set aside or synced; writing calls do nothing. Null with
  // *error when there is no journal there to read.
  static std::unique_ptr<Journal> open_read(const QString& path, QString* error,
                                            const OpenOptions& options = {});
  bool read_only() const { return read_only_; }

  const QString& path() const { return path_; }

  // ---- writing
  // The run's id, held live until end_run (or the program ends). While
  // writes fail the run waits in memory with its rows, under a provisional
  // (negative) id that keeps working for its appends and its end; it is
  // written when writes succeed again. 0 for a reader.
  // Runs begun with the same `group` (any text the caller chooses; empty for
  // none) belong together.
  qint64 begin_run(const RunStart& start, const QString& group = {});
  // A good poll with the live block's values (the first kPollValues used),
  // or a failed one (empty values): a gap. False when kept in memory only.
  bool append_poll(qint64 run, const QDateTime& time, const std::vector<double>& values);
  bool append_gap(qint64 run, const QDateTime& time) { return append_poll(run, time, {}); }
  // One record block as read from the instrument.
  bool append_block(qint64 run, int first_record, int count, const QByteArray& raw);
  // A whole acquisition or parameter read, or any fact of a run ("header").
  bool append_capture(qint64 run, const QDateTime& time, const QString& what,
                      const QByteArray& payload);
  // The run ended: clean when it ran to its end or was stopped by the user.
  void end_run(qint64 run, bool clean, const QDateTime& time);

  // Writes are failing and rows wait in memory.
  bool writes_failing() const {
    std::lock_guard guard(mutex_);
    return failing_;
  }
  std::size_t pending_rows() const {
    std::lock_guard guard(mutex_);
    return pending_.size();
  }
  // Told once when writes start failing (why), and once when they succeed again.
  std::function<void(const QString& why)> on_writes_failing;
  std::function<void()> on_writes_resumed;

  // ---- reading
  std::vector<RunSummary> runs();
  std::optional<RunSummary> run(qint64 id);
  // The newest run of these kinds that nobody records now, if it never
  // ended cleanly.
  std::optional<RunSummary> last_unclean_run(const QStringList& kinds);
  // Whether some program records run `id` now.
  bool live(qint64 id) const;
  // Polls of a run with from_ms <= t < to_ms, in time order, streamed:
  // `row` returns false to stop early. False when the reading stopped on
  // an error (a damaged file) before the last poll.
  bool read_polls(qint64 run, qint64 from_ms, qint64 to_ms,
                  const std::function<bool(const PollRow&)>& row);
  // The same polls pulled one at a time (a report's poll source): valid
  // while the journal lives, used on its thread.
  class PollCursor {
   public:
    ~PollCursor();
    PollCursor(PollCursor&&) noexcept;
    PollCursor& operator=(PollCursor&&) = delete;
    // The next poll into `row`; false when there is none left.
    bool next(PollRow& row);

   private:
    friend class Journal;
    explicit PollCursor(sqlite3_stmt* st) : st_(st) {}
    sqlite3_stmt* st_;
  };
  PollCursor poll_cursor(qint64 run, qint64 from_ms, qint64 to_ms);
  // One value's min and max per column over [from_ms, to_ms): columns
  // equal slices of time; a column without good polls has min > max. A
  // column of a minute or more is drawn from each minute's least and
  // greatest values, kept as the polls come, not from the polls.
  // `breaks`: the curve breaks in the column: a failed poll falls in it, or
  // (columns of a minute or more, which do not know their failed polls) it
  // has no good poll.
  struct Band {
    float min, max;
    bool breaks = false;
  };
  std::vector<Band> decimate(qint64 run, int value, qint64 from_ms, qint64 to_ms, int columns);
  // The times of the failed polls of a run with from_ms <= t < to_ms, in order.
  std::vector<qint64> gap_times(qint64 run, qint64 from_ms, qint64 to_ms);
  std::vector<RecordBlockRow> record_blocks(qint64 run);
  std::vector<Capture> captures(qint64 run);
  // The newest run of `kind` whose capture `what` holds `payload`.
  std::optional<qint64> find_run_with_capture(const QString& kind, const QString& what,
                                              const QByteArray& payload);

  // A run's mark under `key`: a number some consumer keeps with the run
  // (how far it got). None when never set, or in a file without marks.
  std::optional<qint64> mark(qint64 run, const QString& key);
  // Sets it, committed before it returns. False for a reader, or when the
  // write failed (the mark stays as it was).
  bool set_mark(qint64 run, const QString& key, qint64 value);

  void mark_noticed(qint64 run);
  // A run taken up again (a download resumed): live, with no end until it
  // ends again. False when another program records it.
  bool reopen_run(qint64 run);
  // With everything it kept. False (nothing deleted) for a live run.
  bool delete_run(qint64 run);
  // PRAGMA integrity_check (quick_check when `quick`): "ok", or what it found.
  QString check(bool quick = false);

 private:
  // A row on its way to the file (kept in memory while writes fail).
  struct Pending {
    enum Kind { Begin, Poll, Block, Capture, End, Minute } kind = Poll;
    qint64 run = 0;
    qint64 t = 0;
    qint64 a = 0, b = 0;
    QByteArray blob;
    QString text;
  };
  Journal(sqlite3* db, QString path, OpenOptions options, std::unique_ptr<RunLocks> locks,
          bool read_only);
  bool write(Pending row);
  // The written id of a run (a provisional one mapped once written); 0 for
  // a provisional run not written yet.
  qint64 written_id(qint64 run) const;
  std::vector<RunSummary> runs_locked();
  void note_minute(qint64 run, qint64 t_ms, const std::vector<double>& values);
  // The minute of polls being gathered, per run: its least and greatest
  // values. Per run, so that runs polled in turn (a bus patrol) each write
  // their minute once it is over, not once per poll of another run.
  struct Minute {
    qint64 minute = -1;
    int n = 0;
    float lo[kPollValues], hi[kPollValues];
  };
  void flush_minute(qint64 run, Minute& m);
  void flush_minutes();
  // Each poll's value as add(t, value, value), each failed poll as failed(t).
  void read_polls_into(qint64 run, int value, qint64 from_ms, qint64 to_ms,
                       const std::function<void(qint64, float, float)>& add,
                       const std::function<void(qint64)>& failed);
  // `run`: the row's run as written. *begun: a Begin row's new id. Lock
  // changes (a run begun or ended) go to *held as (id, held).
  bool write_one(const Pending& row, qint64 run, qint64* begun,
                 std::vector<std::pair<qint64, bool>>* held);
  void apply_holds(const std::vector<std::pair<qint64, bool>>& held);
  bool flush_pending();
  void written();
  void failed(int code);
  sqlite3_stmt* statement(int which, const char* sql);

  sqlite3* db_;
  QString path_;
  OpenOptions options_;
  std::unique_ptr<RunLocks> locks_;
  bool read_only_ = false;
  // Every public call holds it (recursively: calls use each other).
  mutable std::recursive_mutex mutex_;
  // Runs begun while writes failed: provisional id -> id once written.
  std::map<qint64, qint64> provisional_;
  qint64 next_provisional_ = -1;
  std::vector<sqlite3_stmt*> statements_;
  std::deque<Pending> pending_;
  std::map<qint64, Minute> minutes_;
  bool failing_ = false;
  qint64 last_try_ms_ = 0;
  void sync_loop();
  std::thread syncer_;
  std::mutex sync_mutex_;
  std::condition_variable sync_wake_;
  bool stopping_ = false;  // under sync_mutex_
  bool unsynced_ = false;  // under sync_mutex_: commits since the last checkpoint
};

// The columns a trend drawn from `bands` joins with a line across the empty
// columns between them (polls sparser than the columns): pairs (a, b) of
// columns with polls, b > a + 1, every column between empty, and none of
// a..b where the curve breaks.
std::vector<std::pair<int, int>> joins_across_empty_columns(
    const std::vector<Journal::Band>& bands);

// PRAGMA integrity_check of the file at `path`, opened read-only and left as
// it is: true when it says "ok"; *found holds what it said or why the file
// could not be checked.
bool check_file(const QString& path, QString* found);

}  // namespace pq::journal
