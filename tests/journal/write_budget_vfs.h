// A SQLite VFS over the default one whose writes fail with SQLITE_FULL once a
// budget of bytes is spent: a disk that fills up, on demand.
#pragma once

#include <QString>

namespace pq::test {

// Registers the VFS (once) and returns its name.
QString write_budget_vfs();
// Bytes that may still be written; a negative budget never runs out.
void set_write_budget(long long bytes);

}  // namespace pq::test
