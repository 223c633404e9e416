// The windows the main window opens: the parameter window (modal) from
// "仪表设置", the harmonics window from "召测谐波、波形" and the records window
// from the hidden "召测数据记录". A window not modal is opened once: a second
// press brings the open one to the front.
#pragma once

#include "app/frm_main.h"

namespace pq::app {

WindowOpeners make_window_openers(Session& session, QWidget* main_window);

}  // namespace pq::app
