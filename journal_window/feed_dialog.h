// "上传到数据库": the feed's setting (on/off, URL, database, station, user and
// the file holding the password or token) and its status, opened from the
// journal window. No secret is typed here: a file only its owner can read,
// or the environment variables PQLINK_INFLUX_PASSWORD / PQLINK_INFLUX_TOKEN.
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace pq::journal_window {

class FeedController;

class FeedDialog : public QDialog {
  Q_OBJECT

 public:
  FeedDialog(FeedController& feed, QWidget* parent = nullptr);

 private:
  void save();

  FeedController& feed_;
  QCheckBox* on_;
  QLineEdit *url_, *database_, *station_, *user_, *secret_file_;
  QLabel* status_;
};

// The journal window's row of the feed: its status line, kept current, and
// "上传到数据库…", which opens the dialog.
QWidget* make_feed_row(FeedController& feed, QWidget* parent);

}  // namespace pq::journal_window
