/*
 * Builds a frameless waiting window that stays on top, with a gauge panel and a message panel
 * stacked in the same place, and WaitDialog, which opens that window on demand. The constructor
 * only lays out the controls; load() must follow to centre and show the window, cut its corners
 * and bring the message panel forward. The window ends through its OK button, its close timer or
 * WaitDialog::close. WaitDialog reaches it through ensure(), which builds and loads a window
 * whenever dialog_ is null.
 */
#include "widgets/frm_press.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "widgets/bkcprog.h"
#include "widgets/corner_region.h"
#include "widgets/gauge_persistence.h"
#include "widgets/system_colors.h"
#include "widgets/window_fonts.h"

namespace pq {

namespace {

// The widgets made by these helpers belong to `parent`, which deletes them.
QWidget* panel(QWidget* parent, const char* name, const QRect& place, const QColor& color) {
  auto* p = new QWidget(parent);
  p->setObjectName(QString::fromLatin1(name));
  p->setGeometry(place);
  // An invalid colour leaves the panel unfilled, so its parent shows through. A plain child widget
  // paints its palette's Window colour only with autoFillBackground set.
  if (color.isValid()) {
    p->setAutoFillBackground(true);
    QPalette palette = p->palette();
    palette.setColor(QPalette::Window, color);
    p->setPalette(palette);
  }
  return p;
}

QLabel* label(QWidget* parent, const char* name, const QString& text, const QRect& place,
              const QFont& font, const QColor& color) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setGeometry(place);
  l->setFont(font);
  l->setAlignment(Qt::AlignCenter);
  l->setAttribute(Qt::WA_TranslucentBackground);
  QPalette palette = l->palette();
  palette.setColor(QPalette::WindowText, color);
  l->setPalette(palette);
  return l;
}

QPushButton* white_button(QWidget* parent, const char* name, const QString& caption,
                          const QRect& place) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setAccessibleName(caption);
  b->setGeometry(place);
  // Native styles may ignore a push button's palette colours, so the white comes from a style
  // sheet.
  b->setStyleSheet(
      QStringLiteral("QPushButton { background: white; color: black; border: 1px solid #404040; }"
                     "QPushButton:pressed { background: #e0e0e0; }"));
  return b;
}

// The gauge as designed: its saved properties are a resource of the program.
void load_gauge_design(bkCProg* gauge) {
  PropertyBag design;
  // If the resource cannot be read, the gauge keeps the state it was constructed with.
  if (design.read_file(QStringLiteral(":/widgets/bkCProg1.gauge"), nullptr))
    gauge->read_properties(design, gauge::screen_twips_per_pixel());
}

}  // namespace

frm_press::frm_press(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("frm_press"));
  // Closing deletes the window, so it has to be created with new, and pointers to it or its
  // controls must not be kept past that.
  setAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_ShowWithoutActivating, false);
  resize(kWidth, kHeight);
  setAutoFillBackground(true);
  QPalette black = palette();
  black.setColor(QPalette::Window, Qt::black);
  setPalette(black);

  // The gauge panel: a needle gauge at rest and a fixed text.
  gauge_panel_ = panel(this, "Picture1", QRect(0, 0, 613, 97),
                       system_color(SystemColor::ButtonFace));  // a panel's own default
  gauge_ = new bkCProg(gauge_panel_);
  gauge_->setObjectName(QStringLiteral("bkCProg1"));
  // The size is set before the design is loaded, because read_properties draws at the current size
  // and fits the dial to it when AutoSize is on.
  gauge_->setGeometry(24, 0, 93, 93);
  load_gauge_design(gauge_);
  auto* wait_text = label(gauge_panel_, "Label1", tr("实验中，请等待15秒！"),
                          QRect(168, 32, 425, 29), song_font(18, true, true), QColor(128, 0, 128));
  wait_text->setAccessibleName(wait_text->text());

  message_panel_ = panel(this, "Picture2", QRect(0, 0, 613, 97), QColor(255, 192, 128));
  message_panel_->hide();
  message_ = label(message_panel_, "Label2", tr("通讯"), QRect(24, 16, 569, 33),
                   song_font(20.25, true, true), QColor(0, 0, 192));
  ok_ = white_button(message_panel_, "Command1", tr("确定"), QRect(272, 64, 81, 21));
  // Both buttons occupy the same rectangle, so only one may be visible at a time; this one starts
  // hidden.
  cancel_ = white_button(message_panel_, "Command2", tr("取消"), QRect(272, 64, 81, 21));
  cancel_->hide();
  connect(ok_, &QPushButton::clicked, this, &QWidget::close);
  // Only the message changes here; the window stays open.
  connect(cancel_, &QPushButton::clicked, this,
          [this] { message_->setText(tr("正在取消，请等待！")); });

  close_timer_ = new QTimer(this);
  close_timer_->setObjectName(QStringLiteral("Timer1"));
  // A default: WaitDialog puts its own interval in place of it before the window is shown.
  close_timer_->setInterval(1000);
  connect(close_timer_, &QTimer::timeout, this, &frm_press::on_close_timer);
  demo_timer_ = new QTimer(this);  // nothing starts it
  demo_timer_->setObjectName(QStringLiteral("tmrDemo"));
  demo_timer_->setInterval(1000);
}

void frm_press::load() {
  // Outer size equals the client size: the window has no frame.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    // The screen's own origin is added because it need not be (0,0). On a screen 1920 wide
    // starting at 0, a window 600 wide goes to x 660.
    const QRect area = screen->geometry();
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
  }
  show();
  gauge_panel_->setGeometry(0, 0, width() - 6, height() - 6);
  raise();
  activateWindow();
  set_corner_region(this);
  // The message panel lies in front of the gauge panel: its text and "确定"
  // are what the poll uses.
  message_panel_->show();
  message_panel_->raise();
}

void frm_press::set_message(const QString& text) { message_->setText(text); }

QString frm_press::message() const { return message_->text(); }

void frm_press::enable_ok() { ok_->setEnabled(true); }

void frm_press::start_close_timer() {
  // Starting a running timer would begin its interval again; with this test, repeated calls keep
  // the first deadline.
  if (!close_timer_->isActive()) close_timer_->start();
}

void frm_press::on_close_timer() {
  // The timer repeats until stopped, so it is stopped before anything else happens.
  close_timer_->stop();
  // Every title starts with an empty string, so without this test an empty caption would bring an
  // arbitrary window forward.
  if (!front_caption_.isEmpty()) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w != this && w->isVisible() && w->windowTitle().startsWith(front_caption_)) {
        w->raise();
        w->activateWindow();
        break;
      }
    }
  }
  close();
}

WaitDialog::WaitDialog(std::function<QString()> front_caption, int close_ms)
    : front_caption_(std::move(front_caption)), close_ms_(close_ms) {}

// The window has no parent to delete it, so an open one is removed here.
WaitDialog::~WaitDialog() { close(); }

frm_press* WaitDialog::ensure() {
  if (!dialog_) {
    dialog_ = new frm_press;
    dialog_->close_timer()->setInterval(close_ms_);
    // The caption is asked for at each opening, so it is the one current at that moment. Calling
    // an empty std::function would throw, hence the test.
    if (front_caption_) dialog_->set_front_caption(front_caption_());
    dialog_->load();
    // The callback runs once the window is on screen. dialog_ is already set, so a callback that
    // uses this WaitDialog gets the same window instead of opening a second.
    if (on_open_) on_open_(dialog_);
  }
  return dialog_;
}

void WaitDialog::set_message(const QString& text) { ensure()->set_message(text); }

void WaitDialog::enable_ok() { ensure()->enable_ok(); }

void WaitDialog::start_close_timer() { ensure()->start_close_timer(); }

void WaitDialog::hide() { ensure()->hide(); }

void WaitDialog::close() {
  // Deletion is immediate here, while QWidget::close() leaves it to the event loop. So this must
  // not run from inside a handler of the window or its controls.
  if (dialog_) delete dialog_.data();
}

}  // namespace pq
