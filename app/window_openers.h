// The windows the main window opens, by name: the parameter window (modal)
// from "仪表设置", the harmonics window from "召测谐波、波形" and the records
// window from the hidden "召测数据记录". A window not modal is opened once: a
// second press brings the open one to the front.
#pragma once

#include <vector>

#include "app/window_registry.h"

namespace pq::app {

inline const QString kParametersWindow = QStringLiteral("parameters");
inline const QString kHarmonicsWindow = QStringLiteral("harmonics");
inline const QString kRecordsWindow = QStringLiteral("records");

inline const QString kTrafficWindow = QStringLiteral("traffic");
inline const QString kJournalWindow = QStringLiteral("journal");
inline const QString kSearchWindow = QStringLiteral("search");

// The buttons below "退出", in this order; a button whose window has no
// opener yet stays hidden.
inline const std::vector<ToolWindow> kToolWindows = {
    {kTrafficWindow, QStringLiteral("通讯监视"), QStringLiteral("cmdTraffic")},
    {kJournalWindow, QStringLiteral("测量日志"), QStringLiteral("cmdJournal")},
    {kSearchWindow, QStringLiteral("搜索仪表"), QStringLiteral("cmdSearch")},
};

WindowRegistry make_window_openers(Session& session, QWidget* main_window);

}  // namespace pq::app
