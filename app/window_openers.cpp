#include "app/window_openers.h"

#include <QCoreApplication>

#include "bus/frm_bus.h"
#include "harmonics/frm_xb.h"
#include "journal_window/frm_journal.h"
#include "params/frm_qt.h"
#include "records/frm_data.h"
#include "search/frm_search.h"
#include "traffic/frm_traffic.h"

namespace pq::app {

namespace {

using Factory = WindowRegistry::Opener (*)(Session& session, QWidget* main_window);

// One W at a time, maximized (single_window).
template <typename W>
WindowRegistry::Opener once(Session& session, QWidget*) {
  return single_window<W>(session);
}

// A new W each time, modal to the whole program (modal_window).
template <typename W>
WindowRegistry::Opener modal(Session& session, QWidget* main_window) {
  return modal_window<W>(session, main_window);
}

struct WindowRow {
  QString name;
  // The button below "退出"; no caption: a designed button of the main
  // window opens it.
  const char* caption;
  const char* button;  // the button's objectName
  Factory open;
};

// Every window the main window opens: a new one is a row here.
const std::vector<WindowRow>& window_table() {
  static const std::vector<WindowRow> table = {
      {kParametersWindow, nullptr, nullptr, modal<params::frm_qt>},
      {kHarmonicsWindow, nullptr, nullptr, once<harmonics::frm_xb>},
      {kRecordsWindow, nullptr, nullptr, once<records::frm_data>},
      {kTrafficWindow, QT_TRANSLATE_NOOP("pq::app", "通讯监视"), "cmdTraffic",
       once<traffic::frm_traffic>},
      {kJournalWindow, QT_TRANSLATE_NOOP("pq::app", "测量日志"), "cmdJournal",
       once<journal_window::frm_journal>},
      {kSearchWindow, QT_TRANSLATE_NOOP("pq::app", "搜索仪表"), "cmdSearch",
       once<search::frm_search>},
      {kBusWindow, QT_TRANSLATE_NOOP("pq::app", "多表巡检"), "cmdBus", once<bus::frm_bus>},
  };
  return table;
}

ToolWindow tool_of(const WindowRow& row) {
  return {row.name, QCoreApplication::translate("pq::app", row.caption),
          QString::fromLatin1(row.button)};
}

}  // namespace

std::vector<ToolWindow> tool_windows() {
  std::vector<ToolWindow> tools;
  for (const WindowRow& row : window_table())
    if (row.caption) tools.push_back(tool_of(row));
  return tools;
}

WindowRegistry make_window_openers(Session& session, QWidget* main_window) {
  WindowRegistry openers;
  for (const WindowRow& row : window_table()) {
    if (row.caption)
      openers.add_tool(tool_of(row), row.open(session, main_window));
    else
      openers.add(row.name, row.open(session, main_window));
  }
  return openers;
}

}  // namespace pq::app
