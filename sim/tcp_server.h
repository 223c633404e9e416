// Serves the instrument on 127.0.0.1 as a serial-to-network converter does:
// RTU frames unchanged over TCP, any number of connections to one instrument;
// or, when the server is set to Modbus TCP, as a Modbus TCP gateway does.
#pragma once

#include <QObject>
#include <chrono>

#include "sim/faults.h"
#include "sim/rtu_server.h"

class QTcpServer;
class QTcpSocket;

namespace pq::sim {

class TcpServer : public QObject {
  Q_OBJECT

 public:
  TcpServer(RtuServer& server, FaultSwitches& faults, std::chrono::milliseconds frame_gap,
            QObject* parent = nullptr);

  // Port 0 picks a free port; port() tells which.
  bool listen(quint16 port, QString* error);
  quint16 port() const;

 private:
  void on_new_connection();

  RtuServer& server_;
  FaultSwitches& faults_;
  std::chrono::milliseconds frame_gap_;
  QTcpServer* listener_;
};

}  // namespace pq::sim
