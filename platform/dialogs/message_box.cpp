/*
 * Builds message boxes from a spec, filling in the application's name where no title is given.
 */
#include "platform/dialogs/message_box.h"

#include <QCoreApplication>

namespace pq {

QString default_message_title() { return QCoreApplication::applicationName(); }

QMessageBox* make_message_box(QWidget* parent, const MessageBoxSpec& spec) {
  // Without a parent the caller must delete the box.
  auto* box = new QMessageBox(parent);
  box->setObjectName(spec.name);
  box->setIcon(spec.icon);
  box->setWindowTitle(spec.title.isEmpty() ? default_message_title() : spec.title);
  box->setText(spec.text);
  box->setAccessibleName(spec.text);
  box->setStandardButtons(spec.buttons);
  // When none is named, the choice of default button stays with Qt.
  if (spec.default_button != QMessageBox::NoButton) box->setDefaultButton(spec.default_button);
  return box;
}

}  // namespace pq
