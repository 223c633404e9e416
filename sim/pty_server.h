// Serves the instrument on a pseudo-terminal, as if it hung on a serial
// port: programs open the slave side (/dev/pts/N, or a symlink to it) and
// talk RTU to it.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <chrono>

#include "sim/chunk_sender.h"
#include "sim/rtu_framer.h"
#include "sim/rtu_server.h"

class QSocketNotifier;

namespace pq::sim {

class PtyServer : public QObject {
  Q_OBJECT

 public:
  PtyServer(RtuServer& server, std::chrono::milliseconds frame_gap, QObject* parent = nullptr);
  ~PtyServer() override;

  bool open(QString* error);
  QString device_path() const { return device_path_; }

  // A symlink at `path` to the device; an existing symlink there is replaced,
  // anything else there is left alone and reported.
  bool make_link(const QString& path, QString* error);
  void remove_link();

  // A client whose port is set to another baud rate than `baud` is heard as
  // noise: its bytes are dropped and get no reply (0: every rate is heard).
  void set_line_baud(int baud) { line_baud_ = baud; }

 private:
  void on_readable();
  void on_writable();
  void write_out(const QByteArray& bytes);
  int client_baud() const;

  RtuServer& server_;
  RtuFramer framer_;
  ChunkSender sender_;
  int master_ = -1;
  int slave_ = -1;  // held open so the master never sees a hang-up between clients
  QSocketNotifier* read_notifier_ = nullptr;
  QSocketNotifier* write_notifier_ = nullptr;
  QByteArray out_;
  QString device_path_;
  QString link_path_;
  int line_baud_ = 0;
};

}  // namespace pq::sim
