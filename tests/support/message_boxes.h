// The message boxes a window has open, as a user sees them: their texts,
// and a click on a button to answer them.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

namespace pq::test {

// Texts of the message boxes open now; each box that has `answer` is
// answered with it (NoButton: none is answered).
inline QStringList open_box_texts(QMessageBox::StandardButton answer = QMessageBox::NoButton) {
  QStringList texts;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(w);
    if (!box || !box->isVisible()) continue;
    texts << box->text();
    if (answer != QMessageBox::NoButton && box->button(answer)) box->button(answer)->click();
  }
  return texts;
}

// Texts of the message boxes open now, all closed: with OK where there is
// one, else as by Escape.
inline QStringList close_open_boxes() {
  QStringList texts;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(w);
    if (!box || !box->isVisible()) continue;
    texts << box->text();
    if (QAbstractButton* ok = box->button(QMessageBox::Ok))
      ok->click();
    else
      box->reject();
  }
  return texts;
}

}  // namespace pq::test
