#!/usr/bin/python3
"""Builds RTU frames with Debian's python3-pymodbus (an implementation we did
not write) so that the codec is checked against it, not only against itself.
Output lines: kind, arguments, hex frame."""
import random
import struct
import sys

from pymodbus.framer.rtu_framer import ModbusRtuFramer
from pymodbus.register_read_message import ReadHoldingRegistersRequest, ReadHoldingRegistersResponse
from pymodbus.register_write_message import WriteMultipleRegistersRequest

framer = ModbusRtuFramer(None)
rng = random.Random(20261215)
out = sys.stdout


def frame(pdu, unit):
    pdu.unit_id = unit
    return framer.buildPacket(pdu).hex()


for _ in range(40):
    unit, reg, count = rng.randrange(256), rng.randrange(65536), rng.randrange(1, 256)
    out.write(f"read {unit} {reg} {count} {frame(ReadHoldingRegistersRequest(reg, count, unit=unit), unit)}\n")
for _ in range(30):
    unit, reg = rng.randrange(256), rng.randrange(256)
    value = rng.randrange(-2**31, 2**31)
    hi, lo = struct.unpack(">HH", struct.pack(">i", value))
    req = WriteMultipleRegistersRequest(reg, [hi, lo], unit=unit)
    out.write(f"write_int {unit} {reg} {value} {frame(req, unit)}\n")
for _ in range(30):
    unit, reg = rng.randrange(256), rng.randrange(256)
    value = struct.unpack(">f", struct.pack(">f", rng.uniform(-1e6, 1e6)))[0]
    hi, lo = struct.unpack(">HH", struct.pack(">f", value))
    req = WriteMultipleRegistersRequest(reg, [hi, lo], unit=unit)
    out.write(f"write_float {unit} {reg} {value!r} {frame(req, unit)}\n")
for _ in range(20):
    unit = rng.randrange(256)
    regs = [rng.randrange(65536) for _ in range(rng.randrange(1, 60))]
    out.write(f"reply {unit} {' '.join(map(str, regs))} {frame(ReadHoldingRegistersResponse(regs, unit=unit), unit)}\n")
