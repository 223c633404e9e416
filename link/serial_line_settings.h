// Line settings of an open serial device: raw bytes, "<baud>,n,8,1", no
// flow control, reads that never block.
#pragma once

#include <QString>

namespace pq {

// False with `error` set when the device refuses them.
bool apply_serial_line_settings(int fd, int baud, QString* error);

// The path of the port's lock file (LCK..name in the system's lock folder),
// empty when no lock folder can be written.
QString serial_lock_file_path(const QString& device);

}  // namespace pq
