/*
 * Asks for the nominal voltage, standard and supply, then assesses one run of the journal and
 * shows the outcome in two tables and a summary line. The constructor only builds the widgets;
 * nothing is read until assess runs, from the button or from a caller. Each assessment opens the
 * journal afresh, fills the tables and last tells the on_assessed_ listener.
 */
#include "journal_window/events_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "journal/journal.h"
#include "quality/standards.h"
#include "report/assessment_tables.h"
#include "report/journal_assessment.h"

namespace pq::journal_window {

namespace {

QTableWidget* table(const QString& name, const QString& accessible, QWidget* parent) {
  auto* t = new QTableWidget(parent);
  t->setObjectName(name);
  t->setAccessibleName(accessible);
  t->setEditTriggers(QAbstractItemView::NoEditTriggers);
  t->verticalHeader()->hide();
  return t;
}

// Replaces all that the table showed. A row shorter than the headings leaves its last cells empty,
// and cells beyond the headings are dropped: with 5 headings, a row of 7 shows its first 5.
void fill(QTableWidget* t, const QStringList& headings, const std::vector<QStringList>& rows) {
  t->clear();
  // The counts come before the labels and items, since the table ignores what falls outside its
  // present size.
  t->setColumnCount(static_cast<int>(headings.size()));
  t->setHorizontalHeaderLabels(headings);
  t->setRowCount(static_cast<int>(rows.size()));
  for (int i = 0; i < static_cast<int>(rows.size()); ++i)
    for (int c = 0; c < headings.size() && c < rows[static_cast<std::size_t>(i)].size(); ++c)
      t->setItem(i, c, new QTableWidgetItem(rows[static_cast<std::size_t>(i)][c]));
  t->resizeColumnsToContents();
}

}  // namespace

EventsDialog::EventsDialog(QWidget* parent, QString journal_path, qint64 run)
    : QDialog(parent), journal_path_(std::move(journal_path)), run_(run) {
  setObjectName(QStringLiteral("dlgEvents"));
  setWindowTitle(tr("事件与周评估 — 第%1次测量").arg(run));
  // The dialog deletes itself on closing, so it must be made with new, and a kept pointer to it
  // goes stale then.
  setAttribute(Qt::WA_DeleteOnClose);
  resize(900, 560);
  auto* layout = new QVBoxLayout(this);
  auto* form = new QHBoxLayout;
  nominal_ = new QLineEdit(QStringLiteral("220"), this);
  nominal_->setObjectName(QStringLiteral("txtNominal"));
  nominal_->setAccessibleName(tr("标称相电压(V)"));
  auto* validator = new QDoubleValidator(0.001, 1e7, 3, nominal_);
  // Plain digits only: the default notation would also accept an exponent, such as 2.2e2.
  validator->setNotation(QDoubleValidator::StandardNotation);
  nominal_->setValidator(validator);
  standard_ = new QComboBox(this);
  standard_->setObjectName(QStringLiteral("cboStandard"));
  standard_->setAccessibleName(tr("标准"));
  // The caption is shown and the id kept as the item's data; assess looks the standard up by that
  // id, so captions can change or be translated freely.
  for (const quality::StandardItem& item : quality::standard_items(quality::Judgement::kReportSet))
    standard_->addItem(item.caption, item.id);
  standard_->setCurrentIndex(
      standard_->findData(quality::default_standard(quality::Judgement::kReportSet).id));
  single_phase_ = new QCheckBox(tr("单相供电"), this);
  single_phase_->setObjectName(QStringLiteral("chkSinglePhase"));
  single_phase_->setAccessibleName(tr("单相供电"));
  assess_ = new QPushButton(tr("评估"), this);
  assess_->setObjectName(QStringLiteral("cmdAssess"));
  assess_->setAccessibleName(tr("评估"));
  form->addWidget(new QLabel(tr("标称相电压(V)："), this));
  form->addWidget(nominal_);
  form->addWidget(new QLabel(tr("标准："), this));
  form->addWidget(standard_, 1);
  form->addWidget(single_phase_);
  form->addWidget(assess_);
  layout->addLayout(form);
  summary_ = new QLabel(this);
  summary_->setObjectName(QStringLiteral("lblAssessment"));
  summary_->setWordWrap(true);
  layout->addWidget(summary_);
  verdict_ = table(QStringLiteral("tblVerdict"), tr("周评估"), this);
  layout->addWidget(verdict_, 3);
  events_ = table(QStringLiteral("tblEvents"), tr("事件"), this);
  layout->addWidget(events_, 2);
  connect(nominal_, &QLineEdit::textChanged, this, [this] {
    assess_->setEnabled(nominal_->hasAcceptableInput() && nominal_->text().toDouble() > 0);
  });
  connect(assess_, &QPushButton::clicked, this, &EventsDialog::assess);
}

void EventsDialog::assess() {
  QString error;
  const std::unique_ptr<journal::Journal> j = journal::Journal::open_read(journal_path_, &error);
  // A journal that did not open and a run that is not in it both end up as no run; the error text
  // tells them apart below.
  const std::optional<journal::RunSummary> run = j ? j->run(run_) : std::nullopt;
  if (!run) {
    summary_->setText(error.isEmpty() ? tr("没有这次测量") : error);
    return;
  }
  quality::PollStatisticsOptions o;
  // Taken as it stands: the voltage is checked only through the button's state, so a direct caller
  // of assess must see that the field is valid.
  o.nominal_v = nominal_->text().toDouble();
  o.standards =
      quality::find_standard(quality::Judgement::kReportSet, standard_->currentData().toString());
  o.supply =
      single_phase_->isChecked() ? quality::Supply::kSinglePhase : quality::Supply::kThreePhase;
  const quality::RunAssessment a = report::assess_journal_run(*j, run_, o);
  std::int64_t flagged = 0;
  // Flagged intervals are part of the total shown beside them: 1008 intervals with 3 flagged reads
  // as 1008 and 3, not 1005 and 3.
  for (const auto& v : a.intervals) flagged += v.flagged() ? 1 : 0;
  summary_->setText(tr("%1\n10分钟值 %2 个，标记 %3 个（不计入统计）；%4；事件 %5 个。")
                        .arg(quality::ten_minute_label())
                        .arg(a.intervals.size())
                        .arg(flagged)
                        .arg(quality::frequency_basis_zh(a.dense_frequency))
                        .arg(a.events.size()));
  fill(verdict_, report::verdict_headings(),
       report::verdict_rows(a.sets.front(), run->utc_offset_s));
  fill(events_, report::event_headings(), report::event_rows(a, run->utc_offset_s));
  // `a` lives only until this function returns, so a listener that needs it later must copy it.
  if (on_assessed_) on_assessed_(run_, a);
}

}  // namespace pq::journal_window
