// The instrument's side of Modbus RTU: requests in, replies out, over any
// byte stream. Function 3 reads and function 16 writes; everything else gets
// an exception reply; frames for other addresses are left alone, as on a
// shared bus. Faults switched on change what goes back on the line.
#pragma once

#include <QByteArray>
#include <functional>
#include <random>
#include <vector>

#include "link/frame_peer.h"
#include "sim/faults.h"
#include "sim/line_pacing.h"
#include "sim/mbap_framer.h"
#include "sim/register_model.h"
#include "sim/rtu_framer.h"

namespace pq::sim {

struct ServerConfig {
  int address = 1;
  LineTiming timing;
  // Modbus TCP framing, as a gateway with the instrument behind it answers:
  // the same register map, no CRC, each reply under its request's transaction
  // id; a unit id other than the address gets no reply, as on the bus.
  bool mbap = false;
};

struct ServerReply {
  std::vector<ReplyChunk> chunks;  // everything that goes back, timed
  int requests = 0;                // requests for this instrument among the frames
};

// What the fault switches made of the replies, one count per request by what
// the line shows of it first: no reply at all, a corrupt CRC, another
// address, another function, or an exception reply in place of the answer.
struct FaultTally {
  long long dropped = 0;
  long long bad_crc = 0;
  long long wrong_address = 0;
  long long wrong_function = 0;
  long long wrong_transaction = 0;
  long long exceptions = 0;  // the exception-every switch's replies (code 4)
  bool operator==(const FaultTally&) const = default;
};

class RtuServer {
 public:
  RtuServer(RegisterModel& model, FaultSwitches& faults, ServerConfig config, std::uint32_t seed);

  // Bytes from the master at `now`, cut into frames by `framer` (one per
  // line or connection); the replies to every complete frame.
  ServerReply on_bytes(RtuFramer& framer, const QByteArray& bytes,
                       RtuFramer::Clock::time_point now);

  // The same over Modbus TCP: bytes cut into frames by their headers.
  ServerReply on_mbap_bytes(MbapFramer& framer, const QByteArray& bytes);

  // The reply to one whole frame, faults applied; empty chunks for silence.
  // With a transaction id the frame came in Modbus TCP (given here in RTU
  // form) and the reply goes back so.
  ServerReply on_frame(const QByteArray& frame, int transaction = -1);

  long long request_count() const { return requests_; }
  const FaultTally& fault_tally() const { return tally_; }

  // What the instrument answered request n (from 1) with, before any fault
  // switch touched the reply: a test's record of what it really sent. Not
  // called for a request the switches drop or answer with an exception.
  using AnswerLog =
      std::function<void(long long n, const QByteArray& request, const QByteArray& answer)>;
  void set_answer_log(AnswerLog log) { answer_log_ = std::move(log); }
  const ServerConfig& config() const { return config_; }

  // Another instrument on the same line (its own model, faults and
  // address): frames for its address that reach this server go to it.
  // Not owned; it outlives this server.
  void add_neighbour(RtuServer* other) { neighbours_.push_back(other); }
  const std::vector<RtuServer*>& neighbours() const { return neighbours_; }

 private:
  // The plain Modbus answer without CRC, applied to the model.
  QByteArray answer(const QByteArray& frame);
  QByteArray exception_body(const QByteArray& frame, ModbusError error) const;

  RegisterModel& model_;
  FaultSwitches& faults_;
  ServerConfig config_;
  std::mt19937 noise_;
  long long requests_ = 0;
  FaultTally tally_;
  AnswerLog answer_log_;
  std::vector<RtuServer*> neighbours_;
};

}  // namespace pq::sim
