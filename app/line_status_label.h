// The main window's word on a lost line while a patrol runs: hidden while the
// line is up; "正在重新建立连接…" with the time the line was lost while it is
// being re-established. It sits at the foot of the control column, below
// every designed control.
#pragma once

#include <QLabel>

namespace pq {
struct LineEvent;
}

namespace pq::app {

class Session;

class LineStatusLabel : public QLabel {
  Q_OBJECT
 public:
  LineStatusLabel(Session& session, QWidget* parent);
  // Whether a patrol runs; when it ends, the line is no longer looked after
  // and the label hides (news of the line arriving late is not shown).
  void set_patrol_running(bool running);

 private:
  void on_line_event(const pq::LineEvent& event);
  bool patrol_running_ = false;
};

}  // namespace pq::app
