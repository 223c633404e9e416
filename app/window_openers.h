// The windows the main window opens, by name: the parameter window (modal)
// from "仪表设置", the harmonics window from "召测谐波、波形" and the records
// window from the hidden "召测数据记录"; the tool windows from their buttons
// below "退出". A window not modal is opened once: a second press brings the
// open one to the front. Each is one row of the table in window_openers.cpp.
#pragma once

#include <vector>

#include "app/window_registry.h"

namespace pq::app {

// The names of the windows other code opens.
inline const QString kParametersWindow = QStringLiteral("parameters");
inline const QString kHarmonicsWindow = QStringLiteral("harmonics");
inline const QString kRecordsWindow = QStringLiteral("records");

inline const QString kTrafficWindow = QStringLiteral("traffic");
inline const QString kJournalWindow = QStringLiteral("journal");
inline const QString kSearchWindow = QStringLiteral("search");
inline const QString kBusWindow = QStringLiteral("bus");

// The tool windows, in the order of their buttons.
std::vector<ToolWindow> tool_windows();

WindowRegistry make_window_openers(Session& session, QWidget* main_window);

}  // namespace pq::app
