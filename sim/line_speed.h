// The baud rate a client gave a serial line (standard or typed), as the
// kernel holds it; read on the pty's master it is the client's setting.
#pragma once

namespace pq::sim {

// 0 when it cannot be read.
int line_baud(int fd);

}  // namespace pq::sim
