#!/usr/bin/python3
"""A standard Modbus RTU slave (Debian's python3-pymodbus) on a serial device,
address 1, 1000 holding registers from 0, all zero at start."""
import sys

from pymodbus.datastore import ModbusSequentialDataBlock, ModbusServerContext, ModbusSlaveContext
from pymodbus.server import StartSerialServer
from pymodbus.transaction import ModbusRtuFramer

store = ModbusSlaveContext(hr=ModbusSequentialDataBlock(0, [0] * 1000), zero_mode=True)
context = ModbusServerContext(slaves={1: store}, single=False)
print("ready", flush=True)
StartSerialServer(context=context, framer=ModbusRtuFramer, port=sys.argv[1], baudrate=115200, timeout=0.005)
