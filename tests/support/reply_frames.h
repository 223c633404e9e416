// Modbus RTU replies built by hand for tests, independent of any peer.
#pragma once

#include <QByteArray>

#include "link/codec.h"

namespace pq::test {

// A correct read reply carrying `data`.
inline QByteArray read_reply(int address, const QByteArray& data) {
  QByteArray r;
  r.append(char(address));
  r.append(char(3));
  r.append(char(data.size()));
  r.append(data);
  append_crc(r);
  return r;
}

inline QByteArray write_reply(int address, int reg) {
  QByteArray r;
  r.append(char(address));
  r.append(char(0x10));
  r.append(char(reg >> 8));
  r.append(char(reg & 0xFF));
  r.append(char(0));
  r.append(char(2));
  append_crc(r);
  return r;
}

inline QByteArray exception_reply(int address, int function, int code) {
  QByteArray r;
  r.append(char(address));
  r.append(char(function | 0x80));
  r.append(char(code));
  append_crc(r);
  return r;
}

}  // namespace pq::test
