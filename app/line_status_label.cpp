/*
 * Shows a lost line in red, wrapped text, driven by the session's line events and a flag for a
 * running patrol. An event of kind Lost shows the text while the flag is set; any other event, or
 * the flag going false, hides it.
 */
#include "app/line_status_label.h"

#include "link/line_supervisor.h"
#include "live/patrol_supervision.h"
#include "session/session.h"
#include "widgets/control_names.h"

namespace pq::app {

LineStatusLabel::LineStatusLabel(Session& session, QWidget* parent) : QLabel(parent) {
  named(this, QStringLiteral("LabelLink"), tr("连接状态"));
  setWordWrap(true);
  // The column keeps the width its buttons give it: the text wraps instead.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  setAlignment(Qt::AlignCenter);
  setStyleSheet(QStringLiteral("color: rgb(255, 0, 0);"));
  hide();
  connect(&session, &Session::line_event, this, &LineStatusLabel::on_line_event);
}

// Passing true shows nothing by itself; the text waits for the next Lost event.
void LineStatusLabel::set_patrol_running(bool running) {
  patrol_running_ = running;
  if (!running) hide();
}

void LineStatusLabel::on_line_event(const LineEvent& event) {
  if (!patrol_running_ || event.kind != LineEvent::Kind::Lost) {
    hide();
    return;
  }
  setText(live::line_status_text(event.lost_at));
  show();
}

}  // namespace pq::app
