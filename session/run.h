// A run: one sequence posted by one window, from the post until the sequence
// has returned on the link thread. The window that posted holds the handle
// and listens to it alone: finished() comes once, on the GUI thread, after
// every result the sequence handed over has reached the window.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <memory>

namespace pq {
class LinkService;
class Sequence;
}  // namespace pq

namespace pq::app {

enum class RunOutcome {
  Returned,  // the sequence returned by itself
  Stopped,   // a stop was asked before it returned (the window, its closing, the shut-down)
};

class Run : public QObject {
  Q_OBJECT

 public:
  ~Run() override;

  bool running() const { return running_; }
  bool stop_asked() const { return stop_asked_; }
  QWidget* poster() const { return poster_; }

  // The window's stop: a sequence with a soft stop of its own ends after the
  // step under way (a record block is read and shown); any other is stopped
  // through the link, whose request under way gives up its wait.
  void stop();
  // Stops at once, soft stop and link alike: a closing window, the shut-down.
  void stop_now();

 signals:
  void finished(pq::app::RunOutcome outcome);

 private:
  friend class Session;
  Run(LinkService* link, quint64 ticket, std::shared_ptr<Sequence> sequence, QWidget* poster);
  void returned();  // from the session, once the link thread reports the ticket
  void detach();    // the session goes: nothing more can be stopped

  LinkService* link_;
  quint64 ticket_;
  std::shared_ptr<Sequence> sequence_;
  QPointer<QWidget> poster_;
  bool running_ = true;
  bool stop_asked_ = false;
};

}  // namespace pq::app

Q_DECLARE_METATYPE(pq::app::RunOutcome)
