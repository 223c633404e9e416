/*
 * Lets the user edit the upload setting and follow its status. The dialog copies the setting into
 * its fields when built, and only save hands it back, through FeedController::apply. make_feed_row
 * gives a window a status line and the button that opens the dialog; both status labels come from
 * status_label and refresh on the controller's signal.
 */
#include "journal_window/feed_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "journal_window/feed_controller.h"

namespace pq::journal_window {

namespace {

QLineEdit* field(const QString& name, const QString& accessible, const QString& text,
                 const QString& hint, QWidget* parent) {
  auto* e = new QLineEdit(text, parent);
  e->setObjectName(name);
  e->setAccessibleName(accessible);
  // The hint is only shown while the field is empty; it is never part of the text that save reads.
  e->setPlaceholderText(hint);
  return e;
}

QLabel* status_label(FeedController& feed, QWidget* parent) {
  auto* label = new QLabel(feed.status_text(), parent);
  label->setObjectName(QStringLiteral("lblFeedStatus"));
  // A free function has no tr of its own, so it borrows the dialog's and its translation context.
  label->setAccessibleName(FeedDialog::tr("上传状态"));
  label->setWordWrap(true);
  // The label is the connection's context: once it is deleted with its dialog or row, the lambda
  // that uses it is no longer called.
  QObject::connect(&feed, &FeedController::status_changed, label,
                   [label, &feed] { label->setText(feed.status_text()); });
  return label;
}

}  // namespace

FeedDialog::FeedDialog(FeedController& feed, QWidget* parent) : QDialog(parent), feed_(feed) {
  setObjectName(QStringLiteral("dlgFeed"));
  setWindowTitle(tr("上传到数据库"));
  const feed::FeedSettings& s = feed.settings();
  on_ = new QCheckBox(tr("开启上传"), this);
  on_->setObjectName(QStringLiteral("chkFeedOn"));
  on_->setAccessibleName(tr("开启上传"));
  on_->setChecked(s.on);
  url_ = field(QStringLiteral("txtFeedUrl"), tr("数据库地址"), s.url, tr("http://主机:8086"), this);
  database_ = field(QStringLiteral("txtFeedDatabase"), tr("数据库名称"), s.database,
                    QStringLiteral("pq"), this);
  station_ =
      field(QStringLiteral("txtFeedStation"), tr("站点名称"), s.station, tr("默认为本机名"), this);
  user_ =
      field(QStringLiteral("txtFeedUser"), tr("用户名"), s.user, tr("无用户名时使用令牌"), this);
  secret_file_ = field(QStringLiteral("txtFeedSecretFile"), tr("密钥文件"), s.secret_file,
                       tr("仅本人可读的文件；空则读取环境变量"), this);
  auto* form = new QFormLayout;
  form->addRow(on_);
  form->addRow(tr("地址："), url_);
  form->addRow(tr("数据库："), database_);
  form->addRow(tr("站点："), station_);
  form->addRow(tr("用户名："), user_);
  form->addRow(tr("密钥文件："), secret_file_);
  auto* hint = new QLabel(tr("密码或令牌不保存在设置中：写在仅本人可读（chmod 600）的文件里，"
                             "或设置环境变量 PQLINK_INFLUX_PASSWORD / PQLINK_INFLUX_TOKEN。"),
                          this);
  hint->setWordWrap(true);
  status_ = status_label(feed, this);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->setObjectName(QStringLiteral("btnFeedBox"));
  // OK goes to save rather than accept, so the dialog can stay open when the setting is refused.
  connect(buttons, &QDialogButtonBox::accepted, this, &FeedDialog::save);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(hint);
  layout->addWidget(status_);
  layout->addWidget(buttons);
}

void FeedDialog::save() {
  // Begins from a default FeedSettings, not the present one. A member added there needs a field
  // here too, or saving puts it back to its default.
  feed::FeedSettings s;
  s.on = on_->isChecked();
  s.url = url_->text().trimmed();
  s.database = database_->text().trimmed();
  s.station = station_->text().trimmed();
  s.user = user_->text().trimmed();
  s.secret_file = secret_file_->text().trimmed();
  QString why;
  // Kept either way; a setting that cannot be used says why and stays open.
  if (!feed_.apply(s, &why)) {
    // Set after apply, which has already signalled and put the general status in this label. The
    // next status_changed replaces it again. Cancel after this does not bring back the former
    // setting, as apply has kept the new one.
    status_->setText(tr("设置有误：%1").arg(why));
    return;
  }
  accept();
}

QWidget* make_feed_row(FeedController& feed, QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName(QStringLiteral("fraFeed"));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  // The stretch of 1 gives the label the spare width, so the button keeps its own size.
  layout->addWidget(status_label(feed, row), 1);
  auto* open = new QPushButton(FeedDialog::tr("上传到数据库…"), row);
  open->setObjectName(QStringLiteral("cmdFeed"));
  open->setAccessibleName(FeedDialog::tr("上传到数据库"));
  // Captures the controller by reference, so it must outlive the row. The window is looked up at
  // the click, since the row may be placed in another one after it is made.
  QObject::connect(open, &QPushButton::clicked, row, [&feed, row] {
    // Window-modal, no loop of its own: the window goes on meanwhile.
    auto* dialog = new FeedDialog(feed, row->window());
    // open() returns at once, so the dialog has to live on the heap and delete itself when closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
  });
  layout->addWidget(open);
  return row;
}

}  // namespace pq::journal_window
