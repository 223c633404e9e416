// The one builder of the program's message boxes: the program's name as
// title unless one is given, the text also as accessible name, and an object
// name ("message", or "question" for the export's overwrite question) by
// which automation and accessibility tools find it.
#pragma once

#include <QMessageBox>
#include <QString>

namespace pq {

struct MessageBoxSpec {
  QString text;
  QMessageBox::StandardButtons buttons = QMessageBox::Ok;
  QString title;  // empty: the program's name
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QString name = QStringLiteral("message");
  QMessageBox::StandardButton default_button = QMessageBox::NoButton;
};

// The program's default title of a message box.
QString default_message_title();

// A box ready to be shown (exec() or open()); owned by `parent` if given.
QMessageBox* make_message_box(QWidget* parent, const MessageBoxSpec& spec);

}  // namespace pq
