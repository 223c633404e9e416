#include "session/session.h"

#include <QCoreApplication>
#include <QDir>
#include <QWidget>

#include "link/port_access.h"
#include "platform/dialogs/export_dialogs.h"
#include "platform/grid/spreadsheet_grid.h"
#include "session/gui_prompter.h"
#include "session/message_box.h"
#include "session/port_box.h"
#include "widgets/frm_press.h"

namespace pq::app {

namespace {

// Questions of sequences posted without a window (none are today) and of
// the keep-alive: answered without asking.
class SilentPrompter : public Prompter {
 public:
  PromptAnswer ask(const Prompt& prompt) override {
    return prompt.buttons == PromptButtons::Ok ? PromptAnswer::Ok : PromptAnswer::Cancel;
  }
};

SilentPrompter& silent_prompter() {
  static SilentPrompter prompter;
  return prompter;
}

}  // namespace

Session::Session(SessionOptions options, QObject* parent)
    : QObject(parent), options_(std::move(options)) {
  qRegisterMetaType<pq::app::RunOutcome>();  // Run::finished's argument, for spies
  if (options_.settings_path.isEmpty()) options_.settings_path = settings_file_path();
  if (!options_.list_ports) options_.list_ports = [] { return list_serial_ports(); };

  link_ = std::make_unique<LinkService>(silent_prompter());
  wait_ = std::make_unique<WaitDialog>([this] { return wait_front_caption(); },
                                       options_.wait_dialog_close_ms);
  wait_->set_on_open([this](QWidget* dialog) { note_window_opened(dialog); });

  connect(link_.get(), &LinkService::busy_changed, this, &Session::on_idle);
  connect(link_.get(), &LinkService::sequence_finished, this, &Session::on_sequence_finished);
  connect(link_.get(), &LinkService::traffic, this, &Session::traffic);
  connect(link_.get(), &LinkService::tcp_connected, this, &Session::tcp_connected);
  connect(link_.get(), &LinkService::tcp_closed, this, &Session::tcp_closed);
  connect(link_.get(), &LinkService::tcp_error, this, &Session::tcp_error);
  connect(link_.get(), &LinkService::port_denied, this, &Session::on_port_denied);
  connect(link_.get(), &LinkService::line_event, this, &Session::line_event);
  link_->set_keep_alive_interval(options_.keep_alive_ms);

  ports_found_ = options_.list_ports();
  ports_ = std::make_unique<PortDirectory>(ports_found_);
  link_->configure([ports = ports_.get()](LinkCore& link) {
    link.set_port_resolver([ports](int number) { return ports->device_for(number); });
  });
  if (options_.peer) {  // replaces the serial line
    link_->configure([peer = options_.peer](LinkCore& link) { link.attach_peer(peer); });
  }
  load_settings();
  journal_ = std::make_unique<JournalKeeper>(
      options_.journal_path, [this](const QString& kind) { return journal_run_start(kind); },
      [this] { return now(); }, options_.journal_options);
}

Session::~Session() {
  // Without an orderly shut-down (tests, a failed start) nothing is saved,
  // but the link thread still ends before what it uses goes.
  link_->shutdown([this] { abort_questions(); });
  abort_questions();
  for (auto& [ticket, running] : running_) running.run->detach();
  running_.clear();
  wait_->close();
}

// A port the user may not open is explained once per port and run (a patrol
// would otherwise repeat it with every poll); the requests fail as any
// request that cannot be sent does.
void Session::on_port_denied(const QString& device) {
  if (shutting_down_ || !ports_denied_.insert(device).second) return;
  open_message(nullptr, port_denied_message(device, current_user_name()));
}

// ---------------------------------------------------------------- posting

std::shared_ptr<Run> Session::post(QWidget* poster, std::shared_ptr<Sequence> sequence) {
  if (shutting_down_ || !sequence) return nullptr;
  auto prompter = std::make_unique<GuiPrompter>(this, poster);
  const quint64 ticket = link_->post(sequence, &prompter->prompter());
  if (ticket == 0) return nullptr;
  if (poster) {
    // A window that goes stops its run; a question it left open answers Cancel.
    connect(poster, &QObject::destroyed, this, &Session::on_poster_gone, Qt::UniqueConnection);
  }
  std::shared_ptr<Run> run(new Run(link_.get(), ticket, std::move(sequence), poster));
  running_[ticket] = Running{run, poster, std::move(prompter)};
  emit live_changed(true);
  return run;
}

bool Session::busy() const {
  // Live from the post until the window has heard that its sequence returned
  // (after every result), whatever the link thread has moved on to.
  return !running_.empty();
}

bool Session::running_for(const QWidget* poster) const {
  if (!poster) return false;
  for (const auto& [ticket, running] : running_)
    if (running.run->running() && running.run->poster() == poster) return true;
  return false;
}

void Session::on_sequence_finished(quint64 ticket) {
  const auto it = running_.find(ticket);
  if (it == running_.end()) return;
  // The sequence has returned: its prompter is no longer in use.
  const std::shared_ptr<Run> run = std::move(it->second.run);
  running_.erase(it);
  run->returned();
}

void Session::on_idle(bool busy) {
  // The link's "busy" comes before the run is known; the session says it
  // itself. Its idle news follows the last run's return, unless a window
  // started the next run on hearing it.
  if (!busy && running_.empty()) emit live_changed(false);
}

void Session::on_poster_gone(QObject* poster) {
  for (auto& [ticket, running] : running_)
    if (running.poster_key == poster) running.run->stop_now();
}

QDateTime Session::now() const {
  return options_.clock ? options_.clock() : QDateTime::currentDateTime();
}

// ---------------------------------------------------------------- link settings

LinkSettings Session::link_settings() const {
  const SettingsEntries& e = settings_.entries;
  return LinkSettings{e.address, e.port, e.baud};
}

void Session::set_link_settings(const SettingsEntries& entries, int port_position) {
  settings_.entries = entries;
  settings_.port_position = port_position;
  link_->set_settings(link_settings());
}

void Session::set_network_mode(bool on) {
  network_mode_ = on;
  settings_.network.network_mode = on;
  link_->set_network_mode(on);
  apply_framing();
}

void Session::set_network_framing(Framing framing) {
  settings_.network.framing = framing;
  apply_framing();
}

void Session::apply_framing() {
  const Framing framing = network_mode_ ? settings_.network.framing : Framing::Rtu;
  link_->configure([framing](LinkCore& link) { link.set_framing(framing); });
}

void Session::set_network_address(const QString& host, const QString& port) {
  settings_.network.host = host;
  settings_.network.port = port;
}

journal::RunStart Session::journal_run_start(const QString& kind) const {
  journal::RunStart start;
  start.kind = kind;
  const LinkSettings link = link_settings();
  start.address = link.address;
  if (network_mode_) {
    start.line = settings_.network.host + QLatin1Char(':') + settings_.network.port;
    // "192.168.1.254:502 Modbus TCP"; a transparent converter's line stays as it was.
    if (settings_.network.framing == Framing::Mbap)
      start.line += QLatin1Char(' ') + QString::fromLatin1(framing_name(Framing::Mbap));
  } else {
    start.line = ports_->device_for(link.port);
    start.baud = link.baud;
  }
  start.identity = settings_.device_title;
  start.program_version = QStringLiteral("pqdesk ") + QCoreApplication::applicationVersion();
  return start;
}

void Session::connect_tcp(const QString& host, quint16 port) { link_->connect_tcp(host, port); }

void Session::close_tcp() { link_->close_tcp(); }

void Session::supervise_line(bool on) { link_->supervise_line(on); }

// ---------------------------------------------------------------- settings

void Session::load_settings() {
  QString error;
  settings_ = load_session_settings(options_.settings_path, &error);
  if (!error.isEmpty()) {
    // A damaged file starts like a missing one; at exit it is kept aside
    // before the new settings replace it.
    settings_damaged_ = true;
    load_error_ = tr("无法读取设置文件 \"%1\"：%2。已使用默认设置；退出时原文件另存为 \"%3\"。")
                      .arg(QDir::toNativeSeparators(options_.settings_path), error,
                           QDir::toNativeSeparators(damaged_copy_path(options_.settings_path)));
  }
}

void Session::save_settings() {
  QString error;
  if (!save_session_settings(settings_, options_.settings_path, settings_damaged_, &error)) {
    qWarning("pqdesk: settings not saved: %s", qPrintable(error));
    return;
  }
  settings_damaged_ = false;
}

std::unique_ptr<ExportUi> Session::make_export_ui(QWidget* parent) const {
  return options_.export_ui ? options_.export_ui(parent) : std::make_unique<QtExportUi>(parent);
}

bool Session::export_grid(const SpreadsheetGrid& grid, const ExportRequest& request,
                          QWidget* window) {
  return export_workbook(grid.workbook(), request, window);
}

bool Session::export_workbook(const Workbook& workbook, const ExportRequest& request,
                              QWidget* window) {
  const std::unique_ptr<ExportUi> ui = make_export_ui(window);
  QString folder = export_folder();
  if (!pq::export_workbook(workbook, request, folder, *ui, now())) return false;
  keep_export_folder(folder);
  return true;
}

// ---------------------------------------------------------------- windows

void Session::note_window_opened(QWidget* window) {
  if (!window) return;
  std::erase_if(opened_, [window](const QPointer<QWidget>& w) { return !w || w == window; });
  opened_.emplace_back(window);
}

std::vector<QWidget*> Session::opened_windows() const {
  std::vector<QWidget*> out;
  for (const QPointer<QWidget>& w : opened_)
    if (w) out.push_back(w);
  return out;
}

QString Session::wait_front_caption() const { return tr("电能质量分析-") + settings_.device_title; }

void Session::abort_questions() {
  for (auto& [ticket, running] : running_) running.prompter->abort();
}

void Session::shutdown() {
  if (shutting_down_) return;
  shutting_down_ = true;
  save_settings();
  link_->close_tcp();
  link_->shutdown([this] { abort_questions(); });
  abort_questions();
  // The link thread has ended: every run has returned, whatever news of it
  // is still on its way.
  std::map<quint64, Running> ended = std::move(running_);
  running_.clear();
  for (auto& [ticket, running] : ended) running.run->returned();
  // The most recently opened first; one that stays open ends the round.
  const std::vector<QPointer<QWidget>> windows = opened_;
  for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
    QWidget* window = *it;
    if (!window) continue;
    if (!window->close()) return;
  }
}

}  // namespace pq::app
