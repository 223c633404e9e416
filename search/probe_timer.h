// How long a probe of the instrument search waits for its answer: the time the
// request and the reply take on the wire at the baud rate (10 bits a byte),
// the silences that end the two frames (3.5 characters each), and a small
// margin for the instrument's turnaround and the adapter's latency. At 9600
// baud a probe waits 84 ms, so a sweep of 247 silent addresses takes 21 s;
// at 115200 baud 53 ms.
#pragma once

namespace pq::search {

// The probe reads the first two identity fields (model and software
// version): 6 registers from register 2, an 8-byte request and a 17-byte reply.
inline constexpr int kProbeFirstRegister = 2;
inline constexpr int kProbeRegisters = 6;
inline constexpr int kProbeRequestBytes = 8;
inline constexpr int kProbeReplyBytes = 2 * kProbeRegisters + 5;
inline constexpr int kProbeMarginMs = 50;

// The wire time of the probe's request and reply with their silences, in ms
// (rounded up).
int probe_wire_ms(int baud);
// The probe's reply timer: the wire time plus `margin_ms`.
int probe_timeout_ms(int baud, int margin_ms = kProbeMarginMs);

}  // namespace pq::search
