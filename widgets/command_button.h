// A command button of the windows' control columns: its picture above its
// bold "宋体" caption, named as designed.
#pragma once

#include <QStyle>
#include <QToolButton>

#include "widgets/control_names.h"
#include "widgets/window_fonts.h"

namespace pq {

inline QToolButton* command_button(QWidget* parent, const QString& design_name,
                                   const QString& caption, QStyle::StandardPixmap picture,
                                   double points, int minimum_width) {
  auto* button = named(new QToolButton(parent), design_name, caption);
  button->setText(caption);
  button->setIcon(parent->style()->standardIcon(picture));
  button->setIconSize({32, 32});
  button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  button->setFont(song_font(points, true));
  button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  button->setMinimumWidth(minimum_width);
  return button;
}

}  // namespace pq
