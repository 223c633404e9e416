// The windows the main window opens, by name: the parameter window (modal)
// from "仪表设置", the harmonics window from "召测谐波、波形" and the records
// window from the hidden "召测数据记录". A window not modal is opened once: a
// second press brings the open one to the front.
#pragma once

#include "app/window_registry.h"

namespace pq::app {

inline const QString kParametersWindow = QStringLiteral("parameters");
inline const QString kHarmonicsWindow = QStringLiteral("harmonics");
inline const QString kRecordsWindow = QStringLiteral("records");

WindowRegistry make_window_openers(Session& session, QWidget* main_window);

}  // namespace pq::app
