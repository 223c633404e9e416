// A file written on a thread of its own, so that the window that started it
// stays live however long the write. Progress comes back to the job's thread
// (the window's), and a stop ends the write at its next row: the file being
// written is dropped and the target stays as it was. A job that goes away
// (with its window) stops its write and waits only for that next row.
#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "platform/write_stop.h"

namespace pq {

class ExportJob : public QObject {
  Q_OBJECT

 public:
  // What the write sees of its job, on the job's thread.
  class Control {
   public:
    virtual ~Control() = default;
    virtual bool stopped() const = 0;
    // Told to the job's owner, at most once per turn of its event loop.
    virtual void progress(qint64 done, qint64 total) = 0;
    // For the writers: asked between rows.
    WriteStop stop() const {
      return [this] { return stopped(); };
    }
  };
  // The write: true when the file is in place, else false with *error.
  using Work = std::function<bool(Control& control, QString* error)>;

  explicit ExportJob(QObject* parent = nullptr);
  ~ExportJob() override;

  // Starts `work` on a thread of its own; false (nothing started) while a
  // job runs.
  bool start(Work work);
  // Asks the write to end at its next row; finished(false, ...) follows.
  void stop();
  bool running() const { return state_ != nullptr; }

 signals:
  void progress(qint64 done, qint64 total);
  // The write has ended: `written` with the file in place, else `error` says
  // why (a stop included).
  void finished(bool written, const QString& error);

 private:
  struct State;
  void on_progress();
  void on_ended();

  std::shared_ptr<State> state_;
  std::thread thread_;
};

}  // namespace pq
