/*
 * Turns two text fields and a check box into a search plan, runs it as a SearchSequence through
 * RunControls, and shows what the sequence reports back through the SearchView calls. Each
 * instrument found becomes a list item that carries its address and baud rate as data, and
 * use_selected hands these to the session. The button states are worked out in one place,
 * update_controls, from the run state and the list's selection, so whatever changes either must
 * lead there.
 */
#include "search/frm_search.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "session/message_box.h"
#include "session/run_controls.h"
#include "session/session.h"
#include "widgets/control_names.h"

namespace pq::search {

namespace {

QString baud_list_text(const std::vector<int>& bauds) {
  QStringList parts;
  for (int baud : bauds) parts << QString::number(baud);
  return parts.join(QLatin1Char(','));
}

}  // namespace

// The window deletes itself when closed, so it has to be created with new and not be used after
// closing.
frm_search::frm_search(app::Session& session, QWidget* parent)
    : QWidget(parent, Qt::Window), session_(session) {
  setObjectName(QStringLiteral("frm_search"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(tr("搜索仪表"));

  auto* root = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  addresses_ = named(new QLineEdit(QStringLiteral("1-247"), this), QStringLiteral("txtAddresses"),
                     tr("地址范围："));
  bauds_ = named(new QLineEdit(baud_list_text(standard_bauds()), this), QStringLiteral("txtBauds"),
                 tr("波特率："));
  form->addRow(tr("地址范围："), addresses_);
  form->addRow(tr("波特率："), bauds_);
  root->addLayout(form);
  first_only_ = named(new QCheckBox(tr("找到第一台即停止"), this), QStringLiteral("chkFirst"),
                      tr("找到第一台即停止"));
  root->addWidget(first_only_);

  auto* buttons = new QHBoxLayout;
  auto button = [&](const char* name, const QString& text) {
    auto* b = named(new QPushButton(text, this), QString::fromUtf8(name), text);
    buttons->addWidget(b);
    return b;
  };
  start_button_ = button("cmdStart", tr("开始搜索"));
  stop_button_ = button("cmdStop", tr("停止"));
  use_button_ = button("cmdUse", tr("使用所选仪表"));
  QPushButton* exit_button = button("cmdExit", tr("退出"));
  buttons->addStretch(1);
  root->addLayout(buttons);

  progress_ = named(new QProgressBar(this), QStringLiteral("prgSearch"));
  // A range of 0 to 0 would turn the bar into Qt's moving busy display, so an idle bar gets 0 to
  // 1.
  progress_->setRange(0, 1);
  progress_->setValue(0);
  root->addWidget(progress_);
  status_ = named(new QLabel(this), QStringLiteral("lblStatus"));
  root->addWidget(status_);
  hits_ = named(new QListWidget(this), QStringLiteral("lstHits"), tr("找到的仪表"));
  root->addWidget(hits_, 1);

  // Made after the buttons and before the connections: update_controls, which it calls back, uses
  // the buttons, and update_controls in turn reads runs_.
  runs_ = new app::RunControls(session_, this, [this] { update_controls(); });
  connect(start_button_, &QPushButton::clicked, this, &frm_search::start);
  connect(stop_button_, &QPushButton::clicked, this, [this] { runs_->stop(); });
  connect(use_button_, &QPushButton::clicked, this, &frm_search::use_selected);
  connect(hits_, &QListWidget::itemDoubleClicked, this, &frm_search::use_selected);
  connect(hits_, &QListWidget::currentRowChanged, this, &frm_search::update_controls);
  connect(exit_button, &QPushButton::clicked, this, &QWidget::close);
  update_controls();
}

// Both fields are checked before anything on the window changes, so a wrong entry leaves the last
// search's results in place.
void frm_search::start() {
  SearchPlan plan;
  if (!parse_address_range(addresses_->text(), &plan.first_address, &plan.last_address)) {
    app::open_message(this, tr("地址范围应在1-247之间，例如：1-247！"));
    return;
  }
  if (!parse_baud_list(bauds_->text(), &plan.bauds)) {
    app::open_message(this, tr("波特率输入有误，例如：9600,19200！"));
    return;
  }
  plan.stop_at_first = first_only_->isChecked();
  // SearchView is a private base, so the cast to it compiles only inside this class.
  auto search = std::make_shared<SearchSequence>(
      ViewChannel<SearchView>(this, static_cast<SearchView&>(*this)), plan);
  // The old hits are cleared only once the run is accepted; clearing first would lose them when
  // the start is refused.
  if (!runs_->start(search)) return;  // another run is live: nothing happens
  hits_->clear();
  progress_->setRange(0, std::max(plan.probe_count(), 1));
  progress_->setValue(0);
  status_->clear();
  update_controls();
}

void frm_search::use_selected() {
  const QListWidgetItem* item = hits_->currentItem();
  if (!item) return;
  // The roles must match those set in instrument_found: UserRole holds the address, UserRole + 1
  // the baud rate.
  session_.choose_instrument(item->data(Qt::UserRole).toInt(),
                             item->data(Qt::UserRole + 1).toInt());
}

void frm_search::update_controls() {
  start_button_->setEnabled(runs_->may_start());
  stop_button_->setEnabled(runs_->own_live());
  use_button_->setEnabled(hits_->currentItem() != nullptr);
}

void frm_search::search_progress(int done, int total, int address, int baud) {
  // The sequence's own total replaces the one set at the start: in network mode it sweeps a single
  // baud rate, so 1-247 with five rates is 247 probes, not 1235.
  progress_->setRange(0, std::max(total, 1));
  progress_->setValue(done);
  status_->setText(tr("正在搜索：地址 %1，波特率 %2").arg(address).arg(baud));
}

void frm_search::instrument_found(const SearchHit& hit) {
  auto* item = new QListWidgetItem(
      tr("地址 %1，波特率 %2，%3").arg(hit.address).arg(hit.baud).arg(hit.identity), hits_);
  item->setData(Qt::UserRole, hit.address);
  item->setData(Qt::UserRole + 1, hit.baud);
  // The item joined the list when it was constructed, so a count of 1 means the first hit.
  // Selecting it enables the use button at once; later hits leave the user's selection alone.
  if (hits_->count() == 1) hits_->setCurrentItem(item);
}

void frm_search::search_ended(int probes, int found, bool stopped) {
  // Each progress report comes before its probe, so a full sweep of 1235 last reported 1234; this
  // fills the bar. It also fills it when the search ended early at its first hit. A stopped search
  // keeps the bar where it was.
  if (!stopped) progress_->setValue(progress_->maximum());
  status_->setText((stopped ? tr("搜索已停止：探测 %1 次，找到 %2 台仪表")
                            : tr("搜索完成：探测 %1 次，找到 %2 台仪表"))
                       .arg(probes)
                       .arg(found));
}

}  // namespace pq::search
