/*
 * Builds a strip of line settings and keeps the session in step with it. Edits in the address,
 * port and baud boxes pass through on_box_changed() into entries_ and on to the session in one
 * push, while the network boxes write host and port directly. The session's TCP signals come back
 * through set_connected() and set_disconnected(), which update the flag, the button caption and
 * the mode options before they emit link_state_changed(). The connect button has to be attached
 * before load(), because load() may switch to network mode and show it.
 */
#include "app/connection_panel.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedLayout>
#include <algorithm>

#include "session/port_box.h"
#include "session/session.h"
#include "widgets/control_names.h"

namespace pq::app {

namespace {

// The port Modbus TCP gateways listen on.
const QString kModbusTcpPort = QStringLiteral("502");

QLabel* make_label(const QString& name, const QString& caption, QWidget* parent) {
  return named(new QLabel(caption, parent), name, caption);
}

// NoInsert keeps typed text out of the list when Enter is pressed, so list positions stay as
// filled. The text is set last because adding items to an empty box selects the first one.
QComboBox* make_box(const QString& name, const QStringList& items, const QString& text,
                    QWidget* parent) {
  auto* box = named(new QComboBox(parent), name);
  box->setEditable(true);
  box->setInsertPolicy(QComboBox::NoInsert);
  box->addItems(items);
  box->setEditText(text);
  return box;
}

}  // namespace

ConnectionPanel::ConnectionPanel(Session& session, QWidget* parent)
    : QWidget(parent), session_(session) {
  name_control(this, indexed("Picture1", 0));
  auto* frame_layout = new QHBoxLayout(this);
  frame_layout->setContentsMargins(0, 0, 0, 0);
  auto* strip = new QFrame(this);
  strip->setFrameShape(QFrame::StyledPanel);
  frame_layout->addWidget(strip);
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(6, 4, 6, 4);

  parameters_button_ =
      named(new QPushButton(tr("仪表设置"), strip), QStringLiteral("CurtButton2"), tr("仪表设置"));
  parameters_button_->setStyleSheet(QStringLiteral(
      "QPushButton { background: #2f5597; color: white; padding: 4px 14px; font-weight: bold; }"));
  connect(parameters_button_, &QPushButton::clicked, this, &ConnectionPanel::parameters_clicked);
  row->addWidget(parameters_button_);
  row->addWidget(make_label(indexed("Label2", 0), {}, strip));
  auto* phase = make_label(indexed("Label2", 1), tr("相序"), strip);
  phase->hide();
  row->addWidget(phase);
  mode_options_[0] = named(new QRadioButton(tr("串口"), strip), indexed("Option1", 0), tr("串口"));
  mode_options_[1] = named(new QRadioButton(tr("网口"), strip), indexed("Option1", 1), tr("网口"));
  mode_options_[0]->setChecked(true);
  // Shown, unlike in the design: without them the network mode is out of reach.
  for (QRadioButton* option : mode_options_) {
    // clicked comes from the user, not from setChecked(), so load() has to call on_mode_selected()
    // itself after checking an option.
    connect(option, &QRadioButton::clicked, this, &ConnectionPanel::on_mode_selected);
    row->addWidget(option);
  }

  row->addWidget(make_label(indexed("Label2", 17), tr("地址："), strip));
  address_box_ =
      make_box(indexed("Combo1", 0), design_time_port_list(), QStringLiteral("1"), strip);
  row->addWidget(address_box_);

  // The serial and network panels share one place; the mode decides which is in front.
  auto* panels = new QWidget(strip);
  auto* stack = new QStackedLayout(panels);
  // StackAll keeps both panels visible on top of each other, so raise() is what switches between
  // them.
  stack->setStackingMode(QStackedLayout::StackAll);
  stack->setContentsMargins(0, 0, 0, 0);

  serial_panel_ = named(new QWidget(panels), indexed("Picture1", 1));
  // The filled background hides the other panel, which stays visible underneath.
  serial_panel_->setAutoFillBackground(true);
  auto* serial = new QHBoxLayout(serial_panel_);
  serial->setContentsMargins(0, 0, 0, 0);
  serial->addWidget(make_label(indexed("Label2", 18), tr("通讯端口："), serial_panel_));
  port_box_ =
      make_box(indexed("Combo1", 1), design_time_port_list(), QStringLiteral("1"), serial_panel_);
  port_box_->setMinimumContentsLength(18);
  port_box_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  serial->addWidget(port_box_);
  serial->addWidget(make_label(indexed("Label2", 19), tr("波特率："), serial_panel_));
  baud_box_ = make_box(indexed("Combo1", 2),
                       {QStringLiteral("9600"), QStringLiteral("19200"), QStringLiteral("38400"),
                        QStringLiteral("57600"), QStringLiteral("115200")},
                       QStringLiteral("9600"), serial_panel_);
  serial->addWidget(baud_box_);
  // " 设置.." and "联机" of both panels are hidden and have no action.
  for (int index : {6, 7}) {
    const QString caption = index == 6 ? tr(" 设置..") : tr("联机");
    auto* button =
        named(new QPushButton(caption, serial_panel_), indexed("Command1", index), caption);
    button->hide();
    serial->addWidget(button);
  }
  serial->addWidget(make_label(indexed("Label2", 2), {}, serial_panel_));
  serial->addStretch(1);

  network_panel_ = named(new QWidget(panels), indexed("Picture1", 2));
  network_panel_->setAutoFillBackground(true);
  auto* network = new QHBoxLayout(network_panel_);
  network->setContentsMargins(0, 0, 0, 0);
  network->addWidget(make_label(indexed("Label2", 4), tr("IP："), network_panel_));
  const NetworkChoice defaults;
  host_box_ = named(new QLineEdit(defaults.host, network_panel_), indexed("Text2", 0), tr("IP："));
  network->addWidget(host_box_);
  network->addWidget(make_label(indexed("Label2", 5), tr("Port："), network_panel_));
  tcp_port_box_ =
      named(new QLineEdit(defaults.port, network_panel_), indexed("Text2", 1), tr("Port："));
  network->addWidget(tcp_port_box_);
  // The converter's mode: RTU passed through unchanged, or a Modbus TCP gateway.
  network->addWidget(make_label(QStringLiteral("lblFraming"), tr("协议："), network_panel_));
  framing_box_ = named(new QComboBox(network_panel_), QStringLiteral("cmbFraming"), tr("协议："));
  framing_box_->addItems({tr("RTU透传"), QStringLiteral("Modbus TCP")});
  framing_box_->setToolTip(
      tr("RTU透传：转换器工作在透传模式，RTU帧原样经TCP转发；\n"
         "Modbus TCP：网关工作在Modbus TCP转RTU模式（通常端口502），地址即单元标识"));
  connect(framing_box_, &QComboBox::activated, this, &ConnectionPanel::on_framing_chosen);
  network->addWidget(framing_box_);
  for (int index : {8, 9}) {
    const QString caption = index == 9 ? tr(" 设置..") : tr("联机");
    auto* button =
        named(new QPushButton(caption, network_panel_), indexed("Command1", index), caption);
    button->hide();
    network->addWidget(button);
  }
  network->addWidget(make_label(indexed("Label2", 3), {}, network_panel_));
  network->addStretch(1);

  stack->addWidget(network_panel_);
  stack->addWidget(serial_panel_);
  serial_panel_->raise();  // the window starts in serial mode
  row->addWidget(panels, 1);

  // The order must match box_entry(): the index captured below picks both the box and the settings
  // entry it writes.
  boxes_ = {address_box_, port_box_, baud_box_};
  for (int i = 0; i < 3; ++i) {
    QComboBox* box = boxes_[i];
    connect(box, &QComboBox::activated, this, [this, i] { on_box_changed(i); });
    // Typed text is taken on Enter or when the box loses focus, not at each keystroke, so a
    // half-typed number is not pushed.
    connect(box->lineEdit(), &QLineEdit::editingFinished, this, [this, i] { on_box_changed(i); });
  }

  for (QLineEdit* edit : {host_box_, tcp_port_box_})
    connect(edit, &QLineEdit::textChanged, this,
            [this] { session_.set_network_address(host_box_->text(), tcp_port_box_->text()); });

  // An instrument picked in the search window, as if typed into the boxes.
  connect(&session_, &Session::instrument_chosen, this, [this](int address, int baud) {
    // setEditText() emits neither activated nor editingFinished, so on_box_changed() is called by
    // hand for each box.
    address_box_->setEditText(QString::number(address));
    on_box_changed(0);
    baud_box_->setEditText(QString::number(baud));
    on_box_changed(2);
  });
  connect(&session_, &Session::tcp_connected, this, &ConnectionPanel::set_connected);
  connect(&session_, &Session::tcp_closed, this, &ConnectionPanel::set_disconnected);
  connect(&session_, &Session::tcp_error, this, [this](const QString& description) {
    emit message(description);
    set_disconnected();
  });
}

void ConnectionPanel::load() {
  const std::vector<SerialPortEntry>& ports = session_.ports();
  if (!ports.empty()) {
    // With no ports found, the design-time list stays in the box.
    port_box_->clear();
    for (const SerialPortEntry& entry : ports) port_box_->addItem(entry.box_text());
  }
  const SessionSettings& settings = session_.settings();
  // All three entries are copied before a box is handled, because on_box_changed() pushes the
  // whole set, not just the entry that changed.
  entries_ = settings.entries;
  if (settings.found) {
    address_box_->setEditText(QString::number(entries_.address));
    // The stored port is used here as a position in the list, counted from 0: 2 selects the third
    // entry, a negative value the first, and 5 in a list of three falls back to the first.
    // on_box_changed(1) then replaces it with the value read from the box text.
    int position = std::max(entries_.port, 0);
    // A position past the end of today's list selects the first port.
    if (position >= port_box_->count()) position = 0;
    port_box_->setCurrentIndex(position);
    on_box_changed(1);
    if (entries_.baud == 0) entries_.baud = 9600;
    baud_box_->setEditText(QString::number(entries_.baud));
  } else {
    for (int i = 0; i < 3; ++i) {
      // Without saved settings each box takes its first entry, and on_box_changed() reads that
      // into entries_.
      boxes_[i]->setCurrentIndex(0);
      on_box_changed(i);
    }
  }
  take_port_from_box();
  // The baud rate of a settings file is put in its box after the last on_box_changed() call, so
  // this push is the one that carries the 9600 default.
  push_settings();

  // The network choice of the last run; connecting is left to "连接".
  const NetworkChoice network = settings.network;  // a copy: the boxes write back as they change
  // Each setText() that changes a box sends both boxes to the session, so the first one pairs the
  // new host with the port text still showing; the second completes the pair.
  host_box_->setText(network.host);
  tcp_port_box_->setText(network.port);
  framing_box_->setCurrentIndex(network.framing == Framing::Mbap ? 1 : 0);
  // setCurrentIndex() does not emit activated, so on_framing_chosen() is not run: the session is
  // told here, and a saved empty port stays empty.
  session_.set_network_framing(network.framing);
  if (network.network_mode) {
    mode_options_[1]->setChecked(true);
    on_mode_selected();
  }
}

QString ConnectionPanel::connect_caption() { return tr("连接"); }
QString ConnectionPanel::disconnect_caption() { return tr("断开"); }

// The button starts hidden because the panel starts in serial mode; on_mode_selected() shows it
// for network mode.
void ConnectionPanel::attach_connect_button(QPushButton* button) {
  connect_button_ = button;
  set_caption(connect_button_, connect_caption());
  connect_button_->hide();
  connect(connect_button_, &QPushButton::clicked, this, &ConnectionPanel::on_connect_button);
}

// For the port box, box_value() gives a first value, which take_port_from_box() overrides when the
// text names a port.
void ConnectionPanel::on_box_changed(int index) {
  box_entry(index) = box_value(boxes_[index]->currentText());
  take_port_from_box();
  push_settings();
}

// Returns a reference so the caller can assign to the entry. An index other than 0 or 1 means the
// baud rate.
int& ConnectionPanel::box_entry(int box) {
  switch (box) {
    case 0:
      return entries_.address;
    case 1:
      return entries_.port;
    default:
      return entries_.baud;
  }
}

// When no number is found, entries_.port keeps the value it had.
void ConnectionPanel::take_port_from_box() {
  if (const std::optional<int> number = port_number_from_name(port_box_->currentText()))
    entries_.port = *number;
}

// The port entry and the list position travel together; the position is -1 when the text matches
// no entry.
void ConnectionPanel::push_settings() { session_.set_link_settings(entries_, port_position()); }

int ConnectionPanel::port_position() const {
  // A typed text that names no entry of the list selects none.
  const int index = port_box_->currentIndex();
  // The current index can stay on the old entry while the user types over its text, so the texts
  // are compared as well. Checking the current entry first also keeps the right position if two
  // entries read the same; findText() would return the first.
  if (index >= 0 && port_box_->itemText(index) == port_box_->currentText()) return index;
  return port_box_->findText(port_box_->currentText(), Qt::MatchExactly);
}

// The connection is closed before the mode changes. The signal comes last because its listeners
// ask link_up(), which reads both flags set here.
void ConnectionPanel::on_mode_selected() {
  session_.close_tcp();
  if (connect_button_) set_caption(connect_button_, connect_caption());
  tcp_connected_ = false;
  network_mode_ = !mode_options_[0]->isChecked();
  session_.set_network_mode(network_mode_);
  (network_mode_ ? network_panel_ : serial_panel_)->raise();
  if (connect_button_) connect_button_->setVisible(network_mode_);
  emit link_state_changed();
}

void ConnectionPanel::on_framing_chosen(int index) {
  const Framing framing = index == 1 ? Framing::Mbap : Framing::Rtu;
  // The standard port is filled in only when the box is blank, so a port already typed is kept.
  // Setting the text also sends it to the session, ahead of the framing.
  if (framing == Framing::Mbap && tcp_port_box_->text().trimmed().isEmpty())
    tcp_port_box_->setText(kModbusTcpPort);
  session_.set_network_framing(framing);
}

void ConnectionPanel::on_connect_button() {
  // The caption serves as the state: until set_connected() changes it, a click counts as a request
  // to connect.
  if (connect_button_->text() != disconnect_caption()) {
    const int port = box_value(tcp_port_box_->text());
    // The check comes before the cast to quint16, which would wrap: 70000 would become 4464.
    if (port < 0 || port > 65535) {
      session_.close_tcp();
      return;
    }
    session_.connect_tcp(host_box_->text(), quint16(port));
    return;
  }
  session_.close_tcp();
  // If the session also reports the close, this runs twice and sets the same values again.
  set_disconnected();
}

void ConnectionPanel::set_connected() {
  // The flag is set before the signal, so that listeners calling link_up() see the new connection.
  tcp_connected_ = true;
  if (connect_button_) set_caption(connect_button_, disconnect_caption());
  update_mode_options();
  emit link_state_changed();
}

// However the connection ends ("断开", the peer, an error): the mode options
// are free again unless a patrol runs.
void ConnectionPanel::set_disconnected() {
  tcp_connected_ = false;
  if (connect_button_) set_caption(connect_button_, connect_caption());
  update_mode_options();
  emit link_state_changed();
}

// Must not emit link_state_changed(): the main window calls this from update_controls(), which
// that signal triggers, and the two would call each other without end.
void ConnectionPanel::set_patrolling(bool patrolling) {
  patrolling_ = patrolling;
  update_mode_options();
}

// The line is not changed under a connection or a patrol.
void ConnectionPanel::update_mode_options() {
  // Either flag alone locks the options. If the connection closes during a patrol, they stay
  // locked until set_patrolling(false).
  for (QRadioButton* option : mode_options_) option->setEnabled(!tcp_connected_ && !patrolling_);
}

}  // namespace pq::app
