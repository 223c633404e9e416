/*
 * Forwards file calls to SQLite's default VFS, charging each write against one process-wide byte
 * count first. write_budget_vfs() has to run before a connection names the VFS; x_open then makes
 * each file a wrapper around a real one. All files opened this way share the count, a database and
 * its -wal alike. Only x_write consults it, so truncations, syncs and shared memory still work
 * once the budget is gone.
 */
#include "journal/write_budget_vfs.h"

#include <sqlite3.h>

#include <atomic>
#include <cstring>

namespace pq::test {

namespace {

std::atomic<long long> budget{-1};
sqlite3_vfs* real_vfs = nullptr;
sqlite3_vfs budget_vfs;
sqlite3_io_methods methods;

// `base` has to stay first: SQLite passes a pointer to it, which real() casts back to File.
struct File {
  sqlite3_file base;
  sqlite3_file* real;  // follows this struct in the same allocation
};

sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

int x_close(sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); }
int x_read(sqlite3_file* f, void* p, int n, sqlite3_int64 o) {
  return real(f)->pMethods->xRead(real(f), p, n, o);
}
int x_write(sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
  long long left = budget.load();
  // A write that does not fit fails whole: with 100 left, 60 bytes leave 40, then 50 write nothing
  // and set the budget to 0, so a later 10 fails too. A negative budget skips the loop.
  while (left >= 0) {
    if (left < n) {
      budget.store(0);
      return SQLITE_FULL;
    }
    // A failed exchange reloads `left`, so the fit is tested again against what another thread
    // left.
    if (budget.compare_exchange_weak(left, left - n)) break;
  }
  return real(f)->pMethods->xWrite(real(f), p, n, o);
}
int x_truncate(sqlite3_file* f, sqlite3_int64 s) {
  return real(f)->pMethods->xTruncate(real(f), s);
}
int x_sync(sqlite3_file* f, int flags) { return real(f)->pMethods->xSync(real(f), flags); }
int x_size(sqlite3_file* f, sqlite3_int64* s) { return real(f)->pMethods->xFileSize(real(f), s); }
int x_lock(sqlite3_file* f, int l) { return real(f)->pMethods->xLock(real(f), l); }
int x_unlock(sqlite3_file* f, int l) { return real(f)->pMethods->xUnlock(real(f), l); }
int x_check(sqlite3_file* f, int* r) { return real(f)->pMethods->xCheckReservedLock(real(f), r); }
int x_control(sqlite3_file* f, int op, void* a) {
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
int x_fetch(sqlite3_file* f, sqlite3_int64 o, int n, void** p) {
  return real(f)->pMethods->xFetch(real(f), o, n, p);
}
int x_unfetch(sqlite3_file* f, sqlite3_int64 o, void* p) {
  return real(f)->pMethods->xUnfetch(real(f), o, p);
}

int x_open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out) {
  auto* file = reinterpret_cast<File*>(f);
  file->real = reinterpret_cast<sqlite3_file*>(file + 1);
  const int rc = real_vfs->xOpen(real_vfs, name, file->real, flags, out);
  // The wrappers call through the real file's methods unchecked, so they are installed only when
  // it has some.
  file->base.pMethods = rc == SQLITE_OK && file->real->pMethods ? &methods : nullptr;
  return rc;
}

}  // namespace

QString write_budget_vfs() {
  static const bool registered = [] {
    real_vfs = sqlite3_vfs_find(nullptr);
    methods = {3,          x_close,       x_read,      x_write,   x_truncate, x_sync,   x_size,
               x_lock,     x_unlock,      x_check,     x_control, x_sector,   x_device, x_shm_map,
               x_shm_lock, x_shm_barrier, x_shm_unmap, x_fetch,   x_unfetch};
    // The copy keeps the default VFS's other entries and limits; only the name, the file size and
    // xOpen differ.
    budget_vfs = *real_vfs;
    budget_vfs.zName = "pq-write-budget";
    // SQLite allocates this many bytes per file: the wrapper, then the real file that x_open
    // places at `file + 1`.
    budget_vfs.szOsFile = static_cast<int>(sizeof(File)) + real_vfs->szOsFile;
    budget_vfs.xOpen = x_open;
    budget_vfs.pNext = nullptr;
    return sqlite3_vfs_register(&budget_vfs, 0) == SQLITE_OK;
  }();
  (void)registered;
  return QStringLiteral("pq-write-budget");
}

void set_write_budget(long long bytes) { budget.store(bytes); }

}  // namespace pq::test
