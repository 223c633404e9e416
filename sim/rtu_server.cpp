/*
 * Turns bytes from a master into timed reply chunks, with the switched-on faults worked in. Both
 * byte entry points have a framer cut the stream, pass each frame to the server whose address it
 * carries, and gather what on_frame returns. on_frame numbers the request, gets a clean body from
 * answer, which works on the model, then alters and paces it. The periodic faults go by that
 * running number, so a dropped request counts too.
 */
#include "sim/rtu_server.h"

#include "link/codec.h"
#include "link/mbap.h"

namespace pq::sim {

namespace {

constexpr int kReadFunction = 3;
constexpr int kWriteFunction = 16;
constexpr int kMaxWriteRegisters = 123;

int u8(const QByteArray& b, int at) { return static_cast<std::uint8_t>(b[at]); }
int u16(const QByteArray& b, int at) { return (u8(b, at) << 8) | u8(b, at + 1); }

// A function of the same reply shape: read holding -> read input registers,
// write multiple registers -> write multiple coils; an exception stays one.
int other_function(int function) {
  // The exception bit is set aside and put back, so 3 gives 4, 0x83 gives 0x84 and 16 gives 15.
  const int plain = function & 0x7F;
  const int other = plain == kReadFunction ? 4 : plain == kWriteFunction ? 15 : plain + 1;
  return (function & 0x80) | other;
}

// Nine bytes reach to the end of the first data register, so a shorter frame holds no whole word
// to write.
bool is_page_word_write(const QByteArray& frame) {
  return u8(frame, 1) == kWriteFunction && frame.size() >= 9 && u16(frame, 2) == 0;
}

}  // namespace

RtuServer::RtuServer(RegisterModel& model, FaultSwitches& faults, ServerConfig config,
                     std::uint32_t seed)
    : model_(model), faults_(faults), config_(config), noise_(seed ^ 0x6a5b0e1u) {}

ServerReply RtuServer::on_bytes(RtuFramer& framer, const QByteArray& bytes,
                                RtuFramer::Clock::time_point now) {
  ServerReply all;
  for (const QByteArray& frame : framer.feed(bytes, now)) {
    RtuServer* to = this;
    // With no match the frame stays with this server, whose on_frame ignores foreign addresses; on
    // a shared address the last neighbour wins, even over this server.
    for (RtuServer* other : neighbours_)
      if (frame.size() >= 1 && u8(frame, 0) == other->config_.address) to = other;
    ServerReply one = to->on_frame(frame);
    all.requests += one.requests;
    all.chunks.insert(all.chunks.end(), one.chunks.begin(), one.chunks.end());
  }
  return all;
}

ServerReply RtuServer::on_mbap_bytes(MbapFramer& framer, const QByteArray& bytes) {
  ServerReply all;
  for (const QByteArray& frame : framer.feed(bytes)) {
    const QByteArray rtu = rtu_from_mbap(frame);
    RtuServer* to = this;
    for (RtuServer* other : neighbours_)
      if (rtu.size() >= 1 && u8(rtu, 0) == other->config_.address) to = other;
    // An id of zero or more is what tells on_frame to reply in Modbus TCP form.
    ServerReply one = to->on_frame(rtu, mbap_header(frame)->transaction);
    all.requests += one.requests;
    all.chunks.insert(all.chunks.end(), one.chunks.begin(), one.chunks.end());
  }
  return all;
}

QByteArray RtuServer::exception_body(const QByteArray& frame, ModbusError error) const {
  QByteArray body;
  body.append(frame[0]);
  body.append(static_cast<char>(u8(frame, 1) | 0x80));
  body.append(static_cast<char>(error));
  return body;
}

QByteArray RtuServer::answer(const QByteArray& frame) {
  const int function = u8(frame, 1);
  if (function == kReadFunction) {
    const int first = u16(frame, 2);
    const int count = u16(frame, 4);
    const RegisterRead result = model_.read(first, count);
    if (result.error != ModbusError::None) return exception_body(frame, result.error);
    QByteArray body;
    body.reserve(3 + result.data.size() + 2);
    body.append(frame[0]);
    body.append(char(kReadFunction));
    // 200 registers make 400 bytes, sent here as 144, though the data below is appended whole.
    body.append(static_cast<char>((2 * count) & 0xFF));  // one byte: wraps for block reads
    body.append(result.data);
    return body;
  }
  if (function == kWriteFunction) {
    const int first = u16(frame, 2);
    const int count = u16(frame, 4);
    const int byte_count = u8(frame, 6);
    // Two registers need a byte count of 4. A mismatch does not get as far as model_.write, so the
    // model is told of the refusal separately.
    if (count < 1 || count > kMaxWriteRegisters || byte_count != 2 * count) {
      model_.note_refused_write(first, frame.mid(7, byte_count), ModbusError::IllegalValue);
      return exception_body(frame, ModbusError::IllegalValue);
    }
    const ModbusError error = model_.write(first, frame.mid(7, byte_count));
    if (error != ModbusError::None) return exception_body(frame, error);
    return frame.left(6);
  }
  return exception_body(frame, ModbusError::IllegalFunction);
}

ServerReply RtuServer::on_frame(const QByteArray& frame, int transaction) {
  ServerReply out;
  if (frame.size() < 4 || u8(frame, 0) != config_.address) return out;
  const long long n = ++requests_;
  out.requests = 1;
  // One copy serves the whole request, so a switch flipped meanwhile takes effect from the next
  // one.
  const FaultSettings f = faults_.get();
  model_.set_bad_records(f.bad_records);

  // Leaving here, before answer, means a dropped write does not change the registers either.
  if (f.silent || f.silent_for(n) || hits(f.drop_every, n) ||
      (f.ignore_lock && is_page_word_write(frame))) {
    ++tally_.dropped;
    return out;
  }

  QByteArray reply;
  if (hits(f.exception_every, n)) {
    reply = exception_body(frame, ModbusError::DeviceFailure);
  } else {
    reply = answer(frame);
    if (answer_log_) {
      QByteArray sent = reply;
      append_crc(sent);
      answer_log_(n, frame, sent);
    }
    const bool read_reply = u8(reply, 1) == kReadFunction;
    const int first = u16(frame, 2);
    // In a read from register 0 the low byte of register 1 sits at 3 + 2 + 1 = 6; in one from
    // register 1 it is at 4. Exception replies fail read_reply, so they are not patched.
    if (f.page_position != 0 && read_reply && first <= 1 && first + u16(frame, 4) > 1)
      reply[3 + 2 * (1 - first) + 1] = static_cast<char>(f.page_position & 0xFF);
  }
  // The result stays within 1 to 247 and differs from the configured address: 1 becomes 2, 247
  // becomes 1.
  if (hits(f.wrong_address_every, n)) reply[0] = static_cast<char>(config_.address % 247 + 1);
  if (hits(f.wrong_function_every, n)) reply[1] = static_cast<char>(other_function(u8(reply, 1)));
  // Added after the address and function faults, so the CRC fits the altered bytes.
  append_crc(reply);
  // Modbus TCP has no CRC to corrupt nor parity to break; its own fault is a
  // reply under another transaction id (never one just sent: not a late reply).
  const bool mbap = transaction >= 0;
  const bool bad_crc = !mbap && hits(f.bad_crc_every, n);
  const bool wrong_transaction = mbap && hits(f.wrong_transaction_every, n);
  if (bad_crc) reply[reply.size() - 1] = static_cast<char>(reply.back() ^ 0xFF);
  if (mbap)
    reply = mbap_from_rtu(
        reply, static_cast<std::uint16_t>(wrong_transaction ? transaction ^ 0x8000 : transaction));
  // Parity errors, garbage and delays have no counter.
  if (bad_crc)
    ++tally_.bad_crc;
  else if (wrong_transaction)
    ++tally_.wrong_transaction;
  else if (hits(f.wrong_address_every, n))
    ++tally_.wrong_address;
  else if (hits(f.wrong_function_every, n))
    ++tally_.wrong_function;
  else if (hits(f.exception_every, n))
    ++tally_.exceptions;

  ReplyShape shape;
  shape.extra_delay_ms = f.delay_ms;
  shape.split_bytes = f.split_bytes;
  shape.split_pause_ms = f.split_pause_ms;
  if (!mbap && hits(f.parity_every, n)) {
    const int at = static_cast<int>(reply.size() / 2);
    reply[at] = static_cast<char>(reply[at] ^ 0x10);
    shape.parity_byte = at + std::max(0, f.garbage_bytes);
  }
  // A garbage_every of 0 puts noise before every reply. It goes in after the CRC, which therefore
  // does not cover it.
  if (f.garbage_bytes > 0 && (f.garbage_every == 0 || hits(f.garbage_every, n))) {
    QByteArray noise;
    std::uniform_int_distribution<int> byte(0, 255);
    for (int i = 0; i < f.garbage_bytes; ++i) noise.append(static_cast<char>(byte(noise_)));
    reply.prepend(noise);
  }
  out.chunks = pace_reply(reply, static_cast<int>(frame.size()), config_.timing, shape);
  return out;
}

}  // namespace pq::sim
