// Controls carry two names: the window design's name as objectName
// ("Command1(0)"), and the caption a user reads as accessible name.
#pragma once

#include <QAbstractButton>
#include <QString>
#include <QWidget>

namespace pq {

inline void name_control(QWidget* control, const QString& design_name,
                         const QString& caption = {}) {
  control->setObjectName(design_name);
  if (!caption.isEmpty()) control->setAccessibleName(caption);
}

// The same, handing the control back: `auto* b = named(new QPushButton(...), "Command1(0)",
// "召测数据");`
template <typename Control>
Control* named(Control* control, const QString& design_name, const QString& caption = {}) {
  name_control(control, design_name, caption);
  return control;
}

// The design name of element `index` of a control array: "Command1(0)".
inline QString indexed(const char* name, int index) {
  return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index);
}

// A caption that changes ("召测数据" / "停止"): the text and the accessible name together.
inline void set_caption(QAbstractButton* button, const QString& caption) {
  button->setText(caption);
  button->setAccessibleName(caption);
}

}  // namespace pq
