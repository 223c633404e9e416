// The wait dialog: one line of large text and "确定" on a light-orange panel,
// floating above every window at the centre of the screen, corners cut. A
// second panel of the same size carries the needle gauge, at rest, behind it.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class QTimer;

namespace pq {

class bkCProg;

class frm_press : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWidth = 612;
  static constexpr int kHeight = 95;

  explicit frm_press(QWidget* parent = nullptr);

  // The load step: centre on the screen, show on top, shape the window.
  void load();

  void set_message(const QString& text);
  QString message() const;
  void enable_ok();
  // Closes the dialog one close-timer period later.
  void start_close_timer();

  // Caption (or its start) of the window brought to the front when the close
  // timer fires; empty: none.
  void set_front_caption(const QString& caption) { front_caption_ = caption; }

  QTimer* close_timer() const { return close_timer_; }
  QPushButton* ok_button() const { return ok_; }
  bkCProg* gauge() const { return gauge_; }

 private:
  void on_close_timer();

  QWidget* gauge_panel_;
  bkCProg* gauge_;
  QWidget* message_panel_;
  QLabel* message_;
  QPushButton* ok_;
  QPushButton* cancel_;
  QTimer* close_timer_;
  QTimer* demo_timer_;
  QString front_caption_;
};

// The one wait dialog of the program. The first operation that finds no
// dialog creates it, which shows it; "确定" and the close timer destroy it.
class WaitDialog {
 public:
  // `front_caption` gives the caption of the window the close timer brings to
  // the front; `close_ms` the close timer's period.
  explicit WaitDialog(std::function<QString()> front_caption = {}, int close_ms = 1000);
  ~WaitDialog();
  WaitDialog(const WaitDialog&) = delete;
  WaitDialog& operator=(const WaitDialog&) = delete;

  void set_message(const QString& text);
  void enable_ok();
  void start_close_timer();
  // Hides without destroying; later messages update it unseen.
  void hide();
  // Destroys the dialog now (shut-down).
  void close();

  frm_press* dialog() const { return dialog_; }
  // Called with each dialog this creates, right after it shows.
  void set_on_open(std::function<void(QWidget*)> on_open) { on_open_ = std::move(on_open); }

 private:
  frm_press* ensure();

  std::function<QString()> front_caption_;
  int close_ms_;
  std::function<void(QWidget*)> on_open_;
  QPointer<frm_press> dialog_;
};

}  // namespace pq
