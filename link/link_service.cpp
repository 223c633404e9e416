#include "link/link_service.h"

#include <QTimer>

#include "link/request_cycle.h"

namespace pq {

// Lives on the link thread.
class LinkWorker : public QObject {
 public:
  explicit LinkWorker(LinkService& service) : service_(service), keep_alive_(this) {
    keep_alive_.setInterval(30000);
    connect(&keep_alive_, &QTimer::timeout, this, [this] { keep_alive(); });
    TcpTransport& tcp = link_.tcp();
    connect(&tcp, &TcpTransport::connected, this, [this] {
      keep_alive_.start();
      emit service_.tcp_connected();
    });
    connect(&tcp, &TcpTransport::closed, this, [this] {
      keep_alive_.stop();
      emit service_.tcp_closed();
    });
    connect(&tcp, &TcpTransport::failed, this, [this](const QString& description) {
      keep_alive_.stop();
      link_.tcp().close();
      emit service_.tcp_error(description);
    });
    link_.on_traffic = [this](const TrafficEvent& event) { emit service_.traffic(event); };
    link_.on_port_denied = [this](const QString& device) { emit service_.port_denied(device); };
    link_.set_stop_flag(&service_.stop_);
    supervisor_.on_event = [this](const LineEvent& event) { emit service_.line_event(event); };
  }

  ~LinkWorker() override {
    // The socket closing while the link goes away reports nothing more.
    disconnect(&link_.tcp(), nullptr, this, nullptr);
    link_.on_traffic = nullptr;
    link_.on_port_denied = nullptr;
    link_.set_supervisor(nullptr);
  }

  LinkCore& link() { return link_; }
  QTimer& keep_alive_timer() { return keep_alive_; }
  void supervise(bool on) {
    if (on == (link_.supervisor() != nullptr)) return;
    supervisor_ = LineSupervisor();
    supervisor_.on_event = [this](const LineEvent& event) { emit service_.line_event(event); };
    link_.set_supervisor(on ? &supervisor_ : nullptr);
  }

  void run(const std::shared_ptr<Sequence>& sequence, Prompter* prompter, quint64 ticket) {
    SequenceContext context(link_, prompter ? *prompter : service_.prompter_, service_.stop_);
    sequence->run(context);
    service_.finished_on_link_thread(ticket);
  }

 private:
  // Every 30 s while connected and idle: read 2 registers at 4096 and drop the
  // answer. A tick that falls due while a sequence is posted or runs is
  // skipped. The keep-alive does not claim the link: a sequence posted while
  // it reads is accepted and runs right after it on this thread.
  void keep_alive() {
    service_.keep_alive_ticks_.fetch_add(1);
    if (!link_.network_mode() || !link_.tcp().is_connected()) return;
    if (service_.busy_.load()) return;
    RequestCycle cycle(link_);
    cycle.TX(4096, ValueKind::Int16, 2);
  }

  LinkService& service_;
  LinkCore link_;
  QTimer keep_alive_;
  LineSupervisor supervisor_;
};

LinkService::LinkService(Prompter& prompter, QObject* parent)
    : QObject(parent), prompter_(prompter) {
  qRegisterMetaType<pq::TrafficEvent>();
  qRegisterMetaType<pq::LineEvent>();
  thread_.setObjectName(QStringLiteral("link"));
  worker_ = new LinkWorker(*this);
  worker_->moveToThread(&thread_);
  // The link's own objects (socket, timers) must be created on its thread's affinity.
  worker_->link().moveToThread(&thread_);
  connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
  thread_.start();
}

LinkService::~LinkService() { shutdown(); }

quint64 LinkService::post(std::shared_ptr<Sequence> sequence, Prompter* prompter) {
  if (shut_down_ || !sequence) return 0;
  bool idle = false;
  if (!busy_.compare_exchange_strong(idle, true)) return 0;
  stop_.store(false);
  const quint64 ticket = ++last_ticket_;
  running_ticket_.store(ticket);
  emit busy_changed(true);
  QMetaObject::invokeMethod(
      worker_, [w = worker_, sequence, prompter, ticket] { w->run(sequence, prompter, ticket); },
      Qt::QueuedConnection);
  return ticket;
}

void LinkService::finished_on_link_thread(quint64 ticket) {
  // The stop was meant for the sequence that just ended; the keep-alive and
  // the next sequence start unstopped.
  running_ticket_.store(0);
  stop_.store(false);
  busy_.store(false);
  QMetaObject::invokeMethod(
      this,
      [this, ticket] {
        emit sequence_finished(ticket);
        // A sequence posted since then (even one that has already ended on
        // the link thread, its results still on their way) makes this idle
        // news stale: it would re-enable controls before those results
        // arrive. That sequence's own news follows its results.
        if (last_ticket_ == ticket && !busy_.load()) emit busy_changed(false);
      },
      Qt::QueuedConnection);
}

void LinkService::configure(std::function<void(LinkCore&)> change) {
  if (shut_down_) return;
  QMetaObject::invokeMethod(
      worker_, [w = worker_, change = std::move(change)] { change(w->link()); },
      Qt::QueuedConnection);
}

void LinkService::set_settings(const LinkSettings& settings) {
  configure([settings](LinkCore& link) { link.set_settings(settings); });
}

void LinkService::set_network_mode(bool on) {
  configure([on](LinkCore& link) { link.set_network_mode(on); });
}

void LinkService::connect_tcp(const QString& host, quint16 port) {
  configure([host, port](LinkCore& link) { link.tcp().connect_to(host, port); });
}

void LinkService::close_tcp() {
  if (shut_down_) return;
  QMetaObject::invokeMethod(
      worker_,
      [w = worker_] {
        w->keep_alive_timer().stop();
        w->link().tcp().close();
        w->link().tcp().forget_peer();  // the user's word: not brought back
        if (LineSupervisor* supervisor = w->link().supervisor()) supervisor->released();
      },
      Qt::QueuedConnection);
}

void LinkService::supervise_line(bool on) {
  if (shut_down_) return;
  QMetaObject::invokeMethod(
      worker_, [w = worker_, on] { w->supervise(on); }, Qt::QueuedConnection);
}

void LinkService::set_keep_alive_interval(int ms) {
  if (shut_down_) return;
  QMetaObject::invokeMethod(
      worker_, [w = worker_, ms] { w->keep_alive_timer().setInterval(ms); }, Qt::QueuedConnection);
}

void LinkService::shutdown(std::function<void()> abort_prompts) {
  if (shut_down_) return;
  shut_down_ = true;
  stop_.store(true);
  prompter_.abort();
  if (abort_prompts) abort_prompts();
  thread_.quit();
  thread_.wait();
}

}  // namespace pq
