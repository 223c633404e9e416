// Benchmark yardstick, not product code: the tightest Modbus RTU master we
// can write for one request. Raw termios, the port opened once, then a loop
// of "read 54 registers from 256" with nothing but a poll() between write
// and reply, and the reply's CRC and length checked.
// Usage: bench_link_reference_master DEVICE BAUD REQUESTS
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Works bit by bit, low bit first, from 0xFFFF with the reflected polynomial 0xA001. main uses it
// both to seal the request and to check each reply.
std::uint16_t crc16(const unsigned char* p, int n) {
  std::uint16_t crc = 0xFFFF;
  for (int i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int b = 0; b < 8; ++b) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  return crc;
}

// A rate outside the list, including text that atoi turns into 0, selects 115200.
speed_t speed_of(int baud) {
  switch (baud) {
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    default:
      return B115200;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s DEVICE BAUD REQUESTS\n", argv[0]);
    return 2;
  }
  const int requests = std::atoi(argv[3]);
  // O_NONBLOCK keeps the open from waiting for carrier and the reads from blocking, so the only
  // wait for a reply is in poll().
  const int fd = ::open(argv[1], O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return std::perror("open"), 1;
  termios t{};
  ::tcgetattr(fd, &t);
  ::cfmakeraw(&t);
  ::cfsetspeed(&t, speed_of(std::atoi(argv[2])));
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  ::tcsetattr(fd, TCSANOW, &t);

  // Unit 1, function 3, start 0x0100 = 256, count 54, high bytes first. The last two bytes stay
  // zero until the CRC of the first six is known.
  unsigned char request[8] = {1, 3, 0x01, 0x00, 0x00, 54};
  const std::uint16_t crc = crc16(request, 6);
  // Modbus RTU sends the CRC low byte first, unlike the register fields.
  request[6] = crc & 0xFF;
  request[7] = crc >> 8;
  // Address, function, byte count and two CRC bytes around 108 data bytes: 113 in all.
  constexpr int kReply = 5 + 2 * 54;

  int good = 0;
  std::vector<double> round_trips;
  round_trips.reserve(requests);
  const auto start = std::chrono::steady_clock::now();
  for (int n = 0; n < requests; ++n) {
    const auto sent = std::chrono::steady_clock::now();
    if (::write(fd, request, sizeof request) != sizeof request) return std::perror("write"), 1;
    unsigned char reply[512];
    int have = 0;
    // A reply may arrive in pieces, so they are gathered until 113 bytes are in. A second of
    // silence ends the wait.
    while (have < kReply) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 1000) <= 0) break;
      const ssize_t got = ::read(fd, reply + have, sizeof reply - have);
      if (got > 0) have += int(got);
    }
    const std::uint16_t c = crc16(reply, kReply - 2);
    if (have == kReply && reply[kReply - 2] == (c & 0xFF) && reply[kReply - 1] == (c >> 8)) ++good;
    // Failed requests are timed too, so a timeout adds about 1000 ms to the sample.
    round_trips.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count());
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::sort(round_trips.begin(), round_trips.end());
  std::printf(
      "requests %d, good %d, seconds %.4f, per request ms %.4f, reads/s %.1f, round trip ms median "
      "%.3f\n",
      requests, good, seconds, 1000 * seconds / requests, requests / seconds,
      round_trips[round_trips.size() / 2]);
  ::close(fd);
  return good == requests ? 0 : 1;
}
