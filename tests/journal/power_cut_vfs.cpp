#include "journal/power_cut_vfs.h"

#include <sqlite3.h>

#include <QFile>
#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>

namespace pq::test {

namespace {

using Clock = std::chrono::steady_clock;
constexpr sqlite3_int64 kNothing = std::numeric_limits<sqlite3_int64>::max();

// The disk a database's files are on.
struct Disk {
  // Shared by whatever reaches the disk (syncs, deletions), taken whole by
  // the cut: nothing is half way through when the power goes.
  std::shared_mutex power;
  bool cut = false;  // under power
  Clock::time_point cut_at;
  std::mutex log_mutex;  // guards what follows
  std::vector<DiskSync> log;
  // A cut armed for a sync to come: of this file, this many syncs of it on.
  SyncedFile trip_file = SyncedFile::Db;
  int trip_in = 0;
};

void cut(Disk& disk) {
  std::unique_lock power(disk.power);
  if (disk.cut) return;
  disk.cut = true;
  disk.cut_at = Clock::now();
}

// The sync about to begin is the one the cut was armed for.
bool trips(Disk& disk, SyncedFile file) {
  std::lock_guard lock(disk.log_mutex);
  return disk.trip_in > 0 && disk.trip_file == file && --disk.trip_in == 0;
}

// A file as the process sees it: what the disk holds with the cache's writes over it.
struct Image {
  std::string path;
  std::shared_ptr<Disk> disk;
  SyncedFile kind = SyncedFile::Db;
  bool shared = false;    // in the registry, found again by its path (under registry_mutex)
  bool logged = false;    // its syncs go in the disk's log (not a temporary file)
  int refs = 0;           // under registry_mutex
  std::mutex sync_mutex;  // one sync at a time, so the disk never goes back to an older image
  std::mutex mutex;       // guards what follows
  std::vector<char> bytes;
  // Bytes written since the last sync, and the file's size on the disk.
  sqlite3_int64 dirty_from = kNothing, dirty_to = 0;
  sqlite3_int64 disk_size = 0;

  sqlite3_int64 size() const { return static_cast<sqlite3_int64>(bytes.size()); }
  void mark(sqlite3_int64 from, sqlite3_int64 to) {
    dirty_from = std::min(dirty_from, from);
    dirty_to = std::max(dirty_to, to);
  }
  bool dirty() const { return dirty_from < dirty_to || size() != disk_size; }
};

std::mutex registry_mutex;
std::map<std::string, std::shared_ptr<Disk>> disks;
std::map<std::string, std::unique_ptr<Image>> images;

sqlite3_vfs* real_vfs = nullptr;
sqlite3_vfs cut_vfs;
sqlite3_io_methods methods;

struct File {
  sqlite3_file base;
  Image* image;
  sqlite3_file* real;  // follows this struct in the same allocation
};

Image& image(sqlite3_file* f) { return *reinterpret_cast<File*>(f)->image; }
sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

std::string key(const QString& db_path) { return QFile::encodeName(db_path).toStdString(); }

// Under registry_mutex.
std::shared_ptr<Disk>& disk_of(const std::string& db) {
  std::shared_ptr<Disk>& disk = disks[db];
  if (!disk) disk = std::make_shared<Disk>();
  return disk;
}

// The database a -wal or -journal belongs to.
std::string db_of(const std::string& name) {
  for (const char* suffix : {"-wal", "-journal"}) {
    const std::size_t n = std::strlen(suffix);
    if (name.size() > n && name.compare(name.size() - n, n, suffix) == 0)
      return name.substr(0, name.size() - n);
  }
  return name;
}

void release(Image* im) {
  std::lock_guard registry(registry_mutex);
  if (--im->refs > 0) return;
  if (!im->shared) {
    delete im;
    return;
  }
  // Writes not yet synced stay in the cache after the last close.
  bool dirty;
  {
    std::lock_guard lock(im->mutex);
    dirty = im->dirty();
  }
  if (!dirty) images.erase(im->path);
}

int x_close(sqlite3_file* f) {
  const int rc = real(f)->pMethods->xClose(real(f));
  release(&image(f));
  return rc;
}

int x_read(sqlite3_file* f, void* p, int n, sqlite3_int64 o) {
  Image& im = image(f);
  std::lock_guard lock(im.mutex);
  const sqlite3_int64 have = std::clamp<sqlite3_int64>(im.size() - o, 0, n);
  if (have > 0) std::memcpy(p, im.bytes.data() + o, static_cast<std::size_t>(have));
  if (have == n) return SQLITE_OK;
  std::memset(static_cast<char*>(p) + have, 0, static_cast<std::size_t>(n - have));
  return SQLITE_IOERR_SHORT_READ;
}

int x_write(sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
  Image& im = image(f);
  std::lock_guard lock(im.mutex);
  const sqlite3_int64 end = o + n;
  if (end > im.size()) {
    im.mark(im.size(), end);  // a hole written past the end reads as zeros
    im.bytes.resize(static_cast<std::size_t>(end));
  }
  std::memcpy(im.bytes.data() + o, p, static_cast<std::size_t>(n));
  im.mark(o, end);
  return SQLITE_OK;
}

int x_truncate(sqlite3_file* f, sqlite3_int64 s) {
  Image& im = image(f);
  std::lock_guard lock(im.mutex);
  if (s > im.size()) im.mark(im.size(), s);
  im.bytes.resize(static_cast<std::size_t>(s));
  im.dirty_to = std::min(im.dirty_to, s);
  return SQLITE_OK;
}

// What reaches the disk: the image as it is now, written, sized and fsynced.
int x_sync(sqlite3_file* f, int flags) {
  Image& im = image(f);
  if (im.logged && trips(*im.disk, im.kind)) cut(*im.disk);
  std::shared_lock power(im.disk->power);
  if (im.disk->cut) return SQLITE_OK;
  std::lock_guard one(im.sync_mutex);
  std::vector<char> part;
  sqlite3_int64 from = 0, to = 0, size = 0, disk_size = 0;
  Clock::time_point began;
  {
    std::lock_guard lock(im.mutex);
    size = im.size();
    from = std::min(im.dirty_from, size);
    to = std::min(im.dirty_to, size);
    if (from < to) part.assign(im.bytes.begin() + from, im.bytes.begin() + to);
    disk_size = im.disk_size;
    im.dirty_from = kNothing;
    im.dirty_to = 0;
    im.disk_size = size;
    began = Clock::now();
  }
  sqlite3_file* r = real(f);
  int rc = SQLITE_OK;
  // In pieces: the default VFS does not take writes of 128 KiB or more.
  constexpr std::size_t kPiece = 64 * 1024;
  for (std::size_t at = 0; rc == SQLITE_OK && at < part.size(); at += kPiece) {
    const std::size_t n = std::min(kPiece, part.size() - at);
    rc = r->pMethods->xWrite(r, part.data() + at, static_cast<int>(n),
                             from + static_cast<sqlite3_int64>(at));
  }
  if (rc == SQLITE_OK && size != disk_size) rc = r->pMethods->xTruncate(r, size);
  if (rc == SQLITE_OK) rc = r->pMethods->xSync(r, flags);
  if (rc != SQLITE_OK) {
    std::lock_guard lock(im.mutex);
    if (from < to) im.mark(from, to);
    im.disk_size = -1;  // unknown: sized again by the next sync
    return rc;
  }
  if (im.logged) {
    std::lock_guard lock(im.disk->log_mutex);
    im.disk->log.push_back({im.kind, began, Clock::now()});
  }
  return SQLITE_OK;
}

int x_size(sqlite3_file* f, sqlite3_int64* s) {
  Image& im = image(f);
  std::lock_guard lock(im.mutex);
  *s = im.size();
  return SQLITE_OK;
}

int x_lock(sqlite3_file* f, int l) { return real(f)->pMethods->xLock(real(f), l); }
int x_unlock(sqlite3_file* f, int l) { return real(f)->pMethods->xUnlock(real(f), l); }
int x_check(sqlite3_file* f, int* r) { return real(f)->pMethods->xCheckReservedLock(real(f), r); }
int x_control(sqlite3_file* f, int op, void* a) {
  // A size hint would grow the real file past what was synced.
  if (op == SQLITE_FCNTL_SIZE_HINT) return SQLITE_OK;
  return real(f)->pMethods->xFileControl(real(f), op, a);
}
int x_sector(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
int x_device(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
int x_shm_map(sqlite3_file* f, int i, int s, int e, void volatile** p) {
  return real(f)->pMethods->xShmMap(real(f), i, s, e, p);
}
int x_shm_lock(sqlite3_file* f, int o, int n, int fl) {
  return real(f)->pMethods->xShmLock(real(f), o, n, fl);
}
void x_shm_barrier(sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); }
int x_shm_unmap(sqlite3_file* f, int d) { return real(f)->pMethods->xShmUnmap(real(f), d); }

// The file's image: the one its path already has, or one read from the disk.
Image* attach(sqlite3_filename name, int flags, sqlite3_file* r) {
  const bool shared =
      name && (flags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_WAL | SQLITE_OPEN_MAIN_JOURNAL));
  std::lock_guard registry(registry_mutex);
  std::unique_ptr<Image> made;
  Image* im = nullptr;
  if (shared) {
    auto it = images.find(name);
    if (it != images.end()) im = it->second.get();
  }
  if (!im) {
    made = std::make_unique<Image>();
    im = made.get();
    im->shared = im->logged = shared;
    if (shared) {
      im->path = name;
      im->kind = flags & SQLITE_OPEN_WAL            ? SyncedFile::Wal
                 : flags & SQLITE_OPEN_MAIN_JOURNAL ? SyncedFile::Journal
                                                    : SyncedFile::Db;
      im->disk = disk_of(db_of(name));
    } else {
      im->disk = std::make_shared<Disk>();  // a temporary file: no power cut reaches it
    }
    sqlite3_int64 size = 0;
    if (r->pMethods->xFileSize(r, &size) == SQLITE_OK && size > 0) {
      im->bytes.resize(static_cast<std::size_t>(size));
      if (r->pMethods->xRead(r, im->bytes.data(), static_cast<int>(size), 0) != SQLITE_OK)
        return nullptr;
    }
    im->disk_size = size;
  }
  ++im->refs;
  if (shared && made) images[name] = std::move(made);
  return made ? made.release() : im;
}

int x_open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out) {
  auto* file = reinterpret_cast<File*>(f);
  file->base.pMethods = nullptr;
  file->real = reinterpret_cast<sqlite3_file*>(file + 1);
  const int rc = real_vfs->xOpen(real_vfs, name, file->real, flags, out);
  file->image = rc == SQLITE_OK && file->real->pMethods ? attach(name, flags, file->real) : nullptr;
  if (!file->image) {
    if (file->real->pMethods) file->real->pMethods->xClose(file->real);
    return rc == SQLITE_OK ? SQLITE_CANTOPEN : rc;
  }
  file->base.pMethods = &methods;
  return SQLITE_OK;
}

// Deleting reaches the disk at once, unless the power is out.
int x_delete(sqlite3_vfs*, const char* name, int sync_dir) {
  std::shared_ptr<Disk> disk;
  {
    std::lock_guard registry(registry_mutex);
    disk = disk_of(db_of(name));
  }
  std::shared_lock power(disk->power);
  if (disk->cut) return SQLITE_OK;
  {
    std::lock_guard registry(registry_mutex);
    auto it = images.find(name);
    if (it != images.end()) {
      // Still open: it lives on for its handles, nameless, as on a real disk.
      if (it->second->refs > 0) {
        it->second->shared = false;
        (void)it->second.release();
      }
      images.erase(it);
    }
  }
  return real_vfs->xDelete(real_vfs, name, sync_dir);
}

// A file exists when it is not empty, as the default VFS has it; the cache's
// files are looked at in the cache.
int x_access(sqlite3_vfs*, const char* name, int flags, int* out) {
  if (flags == SQLITE_ACCESS_EXISTS) {
    std::lock_guard registry(registry_mutex);
    auto it = images.find(name);
    if (it != images.end()) {
      std::lock_guard lock(it->second->mutex);
      *out = it->second->size() > 0;
      return SQLITE_OK;
    }
  }
  return real_vfs->xAccess(real_vfs, name, flags, out);
}

}  // namespace

QString power_cut_vfs() {
  static const bool registered = [] {
    real_vfs = sqlite3_vfs_find(nullptr);
    // Version 2: no memory-mapped reads, which would go round the cache.
    methods = {2,          x_close,       x_read,      x_write,   x_truncate, x_sync,   x_size,
               x_lock,     x_unlock,      x_check,     x_control, x_sector,   x_device, x_shm_map,
               x_shm_lock, x_shm_barrier, x_shm_unmap, nullptr,   nullptr};
    cut_vfs = *real_vfs;
    cut_vfs.zName = "pq-power-cut";
    cut_vfs.szOsFile = static_cast<int>(sizeof(File)) + real_vfs->szOsFile;
    cut_vfs.xOpen = x_open;
    cut_vfs.xDelete = x_delete;
    cut_vfs.xAccess = x_access;
    cut_vfs.pNext = nullptr;
    return sqlite3_vfs_register(&cut_vfs, 0) == SQLITE_OK;
  }();
  (void)registered;
  return QStringLiteral("pq-power-cut");
}

namespace {

std::shared_ptr<Disk> disk_of(const QString& db_path) {
  std::lock_guard registry(registry_mutex);
  return disk_of(key(db_path));
}

}  // namespace

std::chrono::steady_clock::time_point cut_power(const QString& db_path) {
  const auto disk = disk_of(db_path);
  cut(*disk);
  std::shared_lock power(disk->power);
  return disk->cut_at;
}

void cut_power_on_sync(const QString& db_path, SyncedFile file, int nth) {
  const auto disk = disk_of(db_path);
  std::lock_guard lock(disk->log_mutex);
  disk->trip_file = file;
  disk->trip_in = nth;
}

std::optional<std::chrono::steady_clock::time_point> power_cut_at(const QString& db_path) {
  const auto disk = disk_of(db_path);
  std::shared_lock power(disk->power);
  if (!disk->cut) return std::nullopt;
  return disk->cut_at;
}

std::vector<DiskSync> disk_syncs(const QString& db_path) {
  const auto disk = disk_of(db_path);
  std::lock_guard lock(disk->log_mutex);
  return disk->log;
}

void restore_power(const QString& db_path) {
  const std::string db = key(db_path);
  {
    std::lock_guard registry(registry_mutex);
    for (const char* suffix : {"", "-wal", "-journal"}) {
      auto it = images.find(db + suffix);
      if (it != images.end() && it->second->refs == 0) images.erase(it);
    }
    disks.erase(db);
  }
  QFile::remove(db_path + QStringLiteral("-shm"));
}

}  // namespace pq::test
