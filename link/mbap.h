// Modbus TCP framing (MBAP): a 7-byte header — transaction id, protocol id 0,
// the length of what follows it, the unit id — then the PDU, no CRC. The
// program's requests and replies keep their RTU form (address, PDU, CRC)
// everywhere but on the line: a gateway forwards exactly that frame to the
// RS-485 address named by the unit id, so the RTU form is the instrument's own.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <optional>

namespace pq {

constexpr int kMbapHeaderLength = 7;
// Length field of a standard frame: unit id and a PDU of at most 253 bytes.
constexpr int kMbapStandardMaxLength = 254;

struct MbapHeader {
  int transaction = 0;
  int protocol = 0;
  int length = 0;  // bytes after the length field: unit id and PDU
  int unit = 0;
  // The whole frame's size as the header gives it.
  int frame_size() const { return 6 + length; }
};

// The header of the first 7 bytes; nothing when fewer are there.
std::optional<MbapHeader> mbap_header(const QByteArray& bytes);

// An RTU frame (address, PDU, CRC) as an MBAP frame with this transaction id:
// unit id = the address. Empty for a frame too short to carry a PDU.
QByteArray mbap_from_rtu(const QByteArray& rtu_frame, std::uint16_t transaction);

// An MBAP frame back in RTU form: unit id, PDU, and the CRC the instrument's
// own frame carries. Empty when the bytes are shorter than a header.
QByteArray rtu_from_mbap(const QByteArray& mbap_frame);

// True when `earlier` is one of the transactions sent just before `current`
// (within the last 255): a reply to it is late, not wrong.
bool is_earlier_transaction(int earlier, int current);

}  // namespace pq
