// The main window's connection panel, the strip along its top: "仪表设置",
// the address, port and baud-rate boxes, and the network choice ("串口" or
// "网口") with the converter's address, port, framing ("RTU透传" or
// "Modbus TCP") and connect button. What the
// boxes say goes to the session at once (the link's settings, the position,
// mode, host and port saved at exit).
#pragma once

#include <QWidget>
#include <array>

#include "session/settings_workbook.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace pq::app {

class Session;

class ConnectionPanel : public QWidget {
  Q_OBJECT

 public:
  ConnectionPanel(Session& session, QWidget* parent);

  // Fills the port box with the ports the session found, then shows the
  // settings read at start (defaults without a file).
  void load();
  // The connect button "btnconect" sits in the control column; the panel drives it.
  void attach_connect_button(QPushButton* button);

  // A request can go out: serial mode, or network mode with a connection.
  bool link_up() const { return !network_mode_ || tcp_connected_; }
  bool network_mode() const { return network_mode_; }
  // While the main window patrols, the mode options stay as they are.
  void set_patrolling(bool patrolling);

 signals:
  void parameters_clicked();
  // The mode or the network connection changed: the controls follow.
  void link_state_changed();
  void message(const QString& text);

 private:
  // The network button's two captions ("连接" / "断开").
  static QString connect_caption();
  static QString disconnect_caption();
  void on_box_changed(int index);
  void on_mode_selected();
  void on_connect_button();
  void set_connected();
  void set_disconnected();
  void update_mode_options();
  void on_framing_chosen(int index);
  void take_port_from_box();
  // The settings entry box `box` of boxes_ stands for.
  int& box_entry(int box);
  void push_settings();
  int port_position() const;

  Session& session_;
  SettingsEntries entries_;
  bool network_mode_ = false;
  bool tcp_connected_ = false;
  bool patrolling_ = false;

  QPushButton* parameters_button_ = nullptr;
  std::array<QRadioButton*, 2> mode_options_{};  // "串口", "网口"
  QComboBox* address_box_ = nullptr;
  QComboBox* port_box_ = nullptr;
  QComboBox* baud_box_ = nullptr;
  std::array<QComboBox*, 3> boxes_{};  // address, port, baud: the settings entries 0-2
  QWidget* serial_panel_ = nullptr;
  QWidget* network_panel_ = nullptr;
  QLineEdit* host_box_ = nullptr;
  QLineEdit* tcp_port_box_ = nullptr;
  QComboBox* framing_box_ = nullptr;  // "cmbFraming": RTU透传 (0) or Modbus TCP (1)
  QPushButton* connect_button_ = nullptr;
};

}  // namespace pq::app
