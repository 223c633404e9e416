#include "sim/line_speed.h"

// termios2 gives the rate in numbers whatever the client set it with; this
// file includes no <termios.h> (whose struct clashes with the kernel's).
#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace pq::sim {

int line_baud(int fd) {
  struct termios2 t {};
  if (::ioctl(fd, TCGETS2, &t) != 0) return 0;
  return static_cast<int>(t.c_ospeed);
}

}  // namespace pq::sim
