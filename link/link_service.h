// The link thread. It owns the link (transports and reply state) and runs one
// sequence at a time as plain linear code; windows post sequences and get
// their results back through queued signals. While a sequence runs, a further
// post is refused and the keep-alive tick is skipped.
#pragma once

#include <QObject>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

#include "link/link_core.h"
#include "link/sequence.h"

namespace pq {

class LinkWorker;

class LinkService : public QObject {
  Q_OBJECT
 public:
  // `prompter` answers the questions of every sequence; it must outlive the service.
  explicit LinkService(Prompter& prompter, QObject* parent = nullptr);
  ~LinkService() override;  // stops the running sequence and joins the thread

  // Runs `sequence` on the link thread, its questions answered by `prompter`
  // (the service's own when null; it must outlive the sequence). Returns the
  // sequence's ticket, or 0 (and nothing runs) while another sequence runs.
  quint64 post(std::shared_ptr<Sequence> sequence, Prompter* prompter = nullptr);
  bool busy() const { return busy_.load(); }
  // Asks the running sequence to stop at its next check.
  void request_stop() { stop_.store(true); }
  // The same, only while the sequence of `ticket` is the one running: a stop
  // meant for a sequence that has ended never reaches the next one.
  void request_stop(quint64 ticket) {
    if (ticket != 0 && running_ticket_.load() == ticket) stop_.store(true);
  }
  // The ticket of the sequence posted or running, 0 when idle.
  quint64 running_ticket() const { return running_ticket_.load(); }

  // Changes to the link, applied on the link thread in posting order.
  void configure(std::function<void(LinkCore&)> change);
  void set_settings(const LinkSettings& settings);
  void set_network_mode(bool on);
  void connect_tcp(const QString& host, quint16 port);
  void close_tcp();
  // While on (a patrol runs), a lost line is tried again with back-off and
  // line_event tells when it went and came back (link/line_supervisor.h).
  void supervise_line(bool on);

  // The keep-alive read while the network connection is up (30 s by default).
  void set_keep_alive_interval(int ms);
  // Keep-alive ticks the link thread has handled since the start, whether
  // they read or were skipped.
  int keep_alive_ticks() const { return keep_alive_ticks_.load(); }

  // Stops the running sequence (a request gives up its wait within a few
  // tens of milliseconds) and the thread; also done by the destructor.
  // Waiting questions are answered Cancel (OK boxes OK) so that the sequence
  // can end; `abort_prompts` releases questions of any other prompter.
  void shutdown(std::function<void()> abort_prompts = {});

 signals:
  void busy_changed(bool busy);
  // The sequence of `ticket` has returned (queued from the link thread).
  void sequence_finished(quint64 ticket);
  void traffic(const pq::TrafficEvent& event);
  void tcp_connected();
  void tcp_closed();
  void tcp_error(const QString& description);
  // A request found a serial port the user may not open (queued from the link thread).
  void port_denied(const QString& device);
  // The supervised line went away or came back (queued from the link thread).
  void line_event(const pq::LineEvent& event);

 private:
  friend class LinkWorker;
  void finished_on_link_thread(quint64 ticket);

  Prompter& prompter_;
  QThread thread_;
  LinkWorker* worker_ = nullptr;
  std::atomic<bool> busy_{false};
  std::atomic<bool> stop_{false};
  std::atomic<quint64> running_ticket_{0};
  std::atomic<int> keep_alive_ticks_{0};
  quint64 last_ticket_ = 0;  // GUI thread only
  bool shut_down_ = false;
};

}  // namespace pq

Q_DECLARE_METATYPE(pq::TrafficEvent)
Q_DECLARE_METATYPE(pq::LineEvent)
