/*
 * Drives a TrendView from a row of controls and shows what the view reports back. Button and menu
 * actions go to the view, which owns the shown values, the cursors and their statistics. Its
 * cursors_changed and values_changed signals then refill the cursor line, the table and the menu
 * from the view's state. The list of shown values also travels as comma-separated text, out
 * through values_chosen and in through set_values_text.
 */
#include "journal_window/trend_tools.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "journal/poll_blob.h"
#include "journal_window/trend_values.h"
#include "journal_window/trend_view.h"

namespace pq::journal_window {

namespace {

QPushButton* button(const QString& caption, const QString& name, QWidget* parent) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  b->setAccessibleName(caption);
  return b;
}

// Non-finite readings become a dash, so a NaN from a cursor or a summary does not reach the table
// as "nan".
QString number(double v) {
  return std::isfinite(v) ? QString::number(v, 'g', 7) : QStringLiteral("—");
}

// QTime holds less than a day, so whole days are split off first. 90061000 ms gives 1 day and a
// rest of 3661000 ms, shown as 01:01:01. Milliseconds appear when the rest of the second is not
// zero.
QString duration_text(qint64 ms) {
  const qint64 days = ms / 86400000;
  const QTime t = QTime(0, 0).addMSecs(static_cast<int>(ms % 86400000));
  const QString clock =
      t.toString(ms % 1000 ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
  return days ? QCoreApplication::translate("pq::journal_window::TrendTools", "%1天 %2")
                    .arg(days)
                    .arg(clock)
              : clock;
}

// Translated when the table is made.
const char* const kHeadings[] = {QT_TRANSLATE_NOOP("pq::journal_window::TrendTools", "曲线"),
                                 QT_TRANSLATE_NOOP("pq::journal_window::TrendTools", "光标1"),
                                 QT_TRANSLATE_NOOP("pq::journal_window::TrendTools", "光标2"),
                                 QT_TRANSLATE_NOOP("pq::journal_window::TrendTools", "数量"),
                                 QT_TRANSLATE_NOOP("pq::journal_window::TrendTools", "最小"),
                                 QT_TRANSLATE_NOOP("pq::journal_window::TrendTools", "最大"),
                                 QT_TRANSLATE_NOOP("pq::journal_window::TrendTools", "平均"),
                                 QT_TRANSLATE_NOOP("pq::journal_window::TrendTools", "均方根"),
                                 QT_TRANSLATE_NOOP("pq::journal_window::TrendTools", "95%值")};
// show_statistics pads each row to this width and fills it by position, so a new heading needs its
// cell added at the same place there.
constexpr int kColumns = static_cast<int>(std::size(kHeadings));

}  // namespace

// The view is used here without a null check and by the slots later, so it must exist before this
// widget and outlive its use.
TrendTools::TrendTools(TrendView* trend, QWidget* parent) : QWidget(parent), trend_(trend) {
  setObjectName(QStringLiteral("fraTrendTools"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  auto* row = new QHBoxLayout;
  values_ = new QToolButton(this);
  values_->setObjectName(QStringLiteral("cmdTrendValues"));
  values_->setText(tr("曲线…"));
  values_->setAccessibleName(tr("选择曲线"));
  values_->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(values_);
  menu->setObjectName(QStringLiteral("mnuTrendValues"));
  for (int v = 0; v < journal::kPollValues; ++v) {
    QAction* a = menu->addAction(trend_value_title(v));
    a->setCheckable(true);
    a->setData(v);
    // A newly checked value goes to the end, which keeps the first value first: 0,7 with 3 checked
    // becomes 0,7,3. The last remaining value is not erased, because the view needs at least one.
    connect(a, &QAction::toggled, this, [this, v](bool on) {
      std::vector<int> values = trend_->values();
      if (on) {
        if (std::find(values.begin(), values.end(), v) == values.end()) values.push_back(v);
      } else if (values.size() > 1) {
        std::erase(values, v);
      }
      trend_->set_values(values);
    });
  }
  values_->setMenu(menu);
  normalise_ = new QCheckBox(tr("归一化"), this);
  normalise_->setObjectName(QStringLiteral("chkNormalise"));
  normalise_->setAccessibleName(tr("归一化"));
  connect(normalise_, &QCheckBox::toggled, trend_, &TrendView::set_normalised);
  whole_ = button(tr("全部"), QStringLiteral("cmdWholeRun"), this);
  connect(whole_, &QPushButton::clicked, trend_, &TrendView::show_whole_run);
  clear_ = button(tr("清除光标"), QStringLiteral("cmdClearCursors"), this);
  connect(clear_, &QPushButton::clicked, trend_, &TrendView::clear_cursors);
  export_ = button(tr("导出光标区间"), QStringLiteral("cmdExportSpan"), this);
  // The statistics include the poll under the later cursor while the signal's end is exclusive,
  // hence the added millisecond: cursors at 1000 and 5000 ask for 1000 to 5001. Without two
  // cursors there are no statistics and nothing is emitted.
  connect(export_, &QPushButton::clicked, this, [this] {
    if (const auto& s = trend_->cursor_statistics())
      emit export_span_requested(s->from_ms, s->to_ms + 1);
  });
  for (QWidget* w : std::initializer_list<QWidget*>{values_, normalise_, whole_, clear_, export_})
    row->addWidget(w);
  row->addStretch(1);
  column->addLayout(row);
  cursors_ = new QLabel(this);
  cursors_->setObjectName(QStringLiteral("lblCursors"));
  cursors_->setAccessibleName(tr("光标区间"));
  cursors_->setText(tr("左键单击放置光标1，右键单击放置光标2"));
  column->addWidget(cursors_);
  table_ = new QTableWidget(0, kColumns, this);
  table_->setObjectName(QStringLiteral("tblCursorStats"));
  table_->setAccessibleName(tr("光标区间统计"));
  QStringList headings;
  for (const char* heading : kHeadings) headings << tr(heading);
  table_->setHorizontalHeaderLabels(headings);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->verticalHeader()->hide();
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  table_->setMaximumHeight(120);
  column->addWidget(table_);
  // The view emits this after a change of values or run as well as of cursors, so the table rows
  // follow those changes too.
  connect(trend_, &TrendView::cursors_changed, this, &TrendTools::show_statistics);
  connect(trend_, &TrendView::values_changed, this, [this] {
    sync_menu();
    emit values_chosen(values_text());
  });
  // The view may already hold values and cursors, and no signal will repeat them, so both displays
  // are filled once here.
  sync_menu();
  show_statistics();
}

void TrendTools::sync_menu() {
  const std::vector<int>& shown = trend_->values();
  for (QAction* a : values_->menu()->actions()) {
    // Without the blocker, setChecked would fire toggled, whose handler calls set_values on the
    // view while the menu is still being brought into line.
    const QSignalBlocker block(a);
    const int v = a->data().toInt();
    a->setChecked(std::find(shown.begin(), shown.end(), v) != shown.end());
    // The first value is the one "曲线" of the window chooses.
    a->setEnabled(v != shown.front());
  }
}

QString TrendTools::values_text() const {
  QStringList parts;
  for (int v : trend_->values()) parts << QString::number(v);
  return parts.join(QLatin1Char(','));
}

// The view's current first value stays in front whatever the text says: with 3 first, "0,1,7"
// gives 3,0,1,7. Parts that are not integers are skipped here; duplicates and indexes out of range
// are dropped by set_values. The menu is synced explicitly because set_values emits nothing when
// the list comes out unchanged.
void TrendTools::set_values_text(const QString& text) {
  std::vector<int> values{trend_->values().front()};
  for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    bool ok = false;
    const int v = part.trimmed().toInt(&ok);
    if (ok) values.push_back(v);
  }
  trend_->set_values(values);
  sync_menu();
}

void TrendTools::show_statistics() {
  const std::vector<int>& shown = trend_->values();
  const auto& stats = trend_->cursor_statistics();
  const journal::RunSummary* run = trend_->run();
  // Cursor times are shown in the run's own UTC offset, not the computer's time zone.
  const int offset = run ? run->utc_offset_s : 0;
  auto time_text = [&](std::optional<qint64> t) {
    return t ? QDateTime::fromMSecsSinceEpoch(*t, Qt::OffsetFromUTC, offset)
                   .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
             : QStringLiteral("—");
  };
  // One cursor is enough for the line of times, the missing one showing a dash. Duration and
  // counts need both, since the view makes statistics from a pair.
  if (trend_->cursor(0) || trend_->cursor(1)) {
    QString line =
        tr("光标1 %1  光标2 %2").arg(time_text(trend_->cursor(0)), time_text(trend_->cursor(1)));
    if (stats)
      line += tr("  时长 %1  数据数 %2  中断 %3")
                  .arg(duration_text(stats->to_ms - stats->from_ms))
                  .arg(stats->polls)
                  .arg(stats->gaps);
    cursors_->setText(line);
  } else {
    cursors_->setText(tr("左键单击放置光标1，右键单击放置光标2"));
  }
  export_->setEnabled(stats.has_value());
  // Both lists run parallel to the shown values, so index i means the same value in shown, at and
  // the statistics.
  const std::vector<float> at[2] = {trend_->cursor_values(0), trend_->cursor_values(1)};
  table_->setRowCount(static_cast<int>(shown.size()));
  for (std::size_t i = 0; i < shown.size(); ++i) {
    QStringList cells{trend_value_title(shown[i]),
                      trend_->cursor(0) ? number(at[0][i]) : QStringLiteral("—"),
                      trend_->cursor(1) ? number(at[1][i]) : QStringLiteral("—")};
    // With a count of zero the summary has no meaningful extremes or mean, so just the count is
    // added. The row then has four cells and the padding below supplies five dashes.
    if (stats && i < stats->values.size()) {
      const quality::ValueSummary& s = stats->values[i].second;
      cells << QString::number(s.count);
      if (s.count > 0)
        cells << number(s.min) << number(s.max) << number(s.mean) << number(s.rms) << number(s.p95);
    }
    while (cells.size() < kColumns) cells << QStringLiteral("—");
    // The table owns its items and deletes the one that setItem replaces, so refilling a row does
    // not leak.
    for (int c = 0; c < cells.size(); ++c)
      table_->setItem(static_cast<int>(i), c, new QTableWidgetItem(cells[c]));
  }
}

}  // namespace pq::journal_window
