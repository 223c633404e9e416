// The wait dialog on the offscreen platform: its operations, its close timer,
// its shape and its fonts.
#include "widgets/frm_press.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "widgets/bkcprog.h"
#include "widgets/corner_region.h"
#include "widgets/gauge_math.h"
#include "widgets/window_fonts.h"

namespace pq {
namespace {

bool wait_for(const std::function<bool()>& done, int ms = 30000) {
  return QTest::qWaitFor(done, ms);
}

TEST(WaitDialog, FirstMessageCreatesItCentredOnTopWithTheMessagePanelInFront) {
  WaitDialog wait({}, 50);
  EXPECT_EQ(wait.dialog(), nullptr);
  wait.set_message("召测静态参数:进行中，请等待!");
  frm_press* press = wait.dialog();
  ASSERT_NE(press, nullptr);
  EXPECT_TRUE(press->isVisible());
  EXPECT_TRUE(press->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(press->windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(press->size(), QSize(frm_press::kWidth, frm_press::kHeight));
  const QRect screen = QApplication::primaryScreen()->geometry();
  EXPECT_EQ(press->x(), screen.x() + (screen.width() - press->width()) / 2);
  EXPECT_EQ(press->y(), screen.y() + (screen.height() - press->height()) / 2);
  EXPECT_EQ(press->message(), "召测静态参数:进行中，请等待!");
  // What lies under the text is the message panel, not the gauge panel.
  QWidget* under = press->childAt(300, 30);
  ASSERT_NE(under, nullptr);
  EXPECT_TRUE(under->objectName() == "Label2" || under->objectName() == "Picture2");
  EXPECT_EQ(press->findChild<QWidget*>("Picture1")->size(),
            QSize(press->width() - 6, press->height() - 6));
  EXPECT_FALSE(press->findChild<QPushButton*>("Command2")->isVisible());
  EXPECT_TRUE(press->ok_button()->isVisible());
  EXPECT_EQ(press->ok_button()->text(), "确定");
  wait.close();
}

TEST(WaitDialog, OkDestroysItAndTheNextMessageBringsANewOne) {
  WaitDialog wait({}, 50);
  wait.set_message("a");
  QPointer<frm_press> first = wait.dialog();
  first->ok_button()->click();
  ASSERT_TRUE(wait_for([&] { return first.isNull(); }));
  EXPECT_EQ(wait.dialog(), nullptr);
  wait.set_message("b");
  ASSERT_NE(wait.dialog(), nullptr);
  EXPECT_TRUE(wait.dialog()->isVisible());
  EXPECT_EQ(wait.dialog()->message(), "b");
}

TEST(WaitDialog, HiddenStaysHiddenWhileMessagesChange) {
  WaitDialog wait({}, 50);
  wait.set_message("a");
  wait.hide();
  wait.set_message("b");
  ASSERT_NE(wait.dialog(), nullptr);
  EXPECT_FALSE(wait.dialog()->isVisible());
  EXPECT_EQ(wait.dialog()->message(), "b");
}

TEST(WaitDialog, ASecondFailureInsideThePeriodLandsOnTheSameDialogWithoutRestartingIt) {
  // A period no stall reaches: the dialog is still there for every check.
  constexpr int kPeriodMs = 600000;
  WaitDialog wait({}, kPeriodMs);
  wait.set_message("召测静态参数:失败!");
  QPointer<frm_press> press = wait.dialog();
  // To the millisecond, so that the time left tells a restart apart.
  press->close_timer()->setTimerType(Qt::PreciseTimer);
  wait.enable_ok();
  wait.start_close_timer();
  EXPECT_TRUE(press->ok_button()->isEnabled());
  ASSERT_TRUE(press->close_timer()->isActive());
  EXPECT_EQ(press->close_timer()->interval(), kPeriodMs);
  QTest::qWait(20);  // at least this much of the period passes
  wait.set_message("召测静态参数:进行中，请等待!");
  wait.start_close_timer();
  EXPECT_EQ(wait.dialog(), press.data());
  EXPECT_EQ(press->message(), "召测静态参数:进行中，请等待!");
  // Still the first period: the second start did not begin a new one.
  EXPECT_TRUE(press->close_timer()->isActive());
  EXPECT_LE(press->close_timer()->remainingTime(), kPeriodMs - 20);
}

TEST(WaitDialog, CloseTimerClosesItAndBringsTheMainWindowToTheFront) {
  QWidget main_window;
  main_window.setWindowTitle("电能质量分析-站一");
  main_window.show();
  QWidget other;
  other.setWindowTitle("其它");
  other.show();
  WaitDialog wait([] { return QStringLiteral("电能质量分析-"); }, 600000);
  wait.set_message("召测静态参数:失败!");
  QPointer<frm_press> press = wait.dialog();
  wait.start_close_timer();
  other.activateWindow();
  ASSERT_TRUE(wait_for([&] { return QApplication::activeWindow() == &other; }));
  // The period's end, driven directly rather than waited for.
  ASSERT_TRUE(QMetaObject::invokeMethod(press->close_timer(), "timeout"));
  ASSERT_TRUE(wait_for([&] { return press.isNull(); }));
  EXPECT_EQ(wait.dialog(), nullptr);
  EXPECT_TRUE(wait_for([&] { return QApplication::activeWindow() == &main_window; }));
}

TEST(WaitDialog, CloseTimerRunsOutByItself) {
  WaitDialog wait({}, 50);
  wait.set_message("召测静态参数:失败!");
  QPointer<frm_press> press = wait.dialog();
  wait.start_close_timer();
  EXPECT_EQ(press->close_timer()->interval(), 50);
  // However late the timer fires on a busy machine, the dialog goes.
  EXPECT_TRUE(wait_for([&] { return press.isNull(); }));
  EXPECT_EQ(wait.dialog(), nullptr);
}

TEST(WaitDialog, CarriesTheNeedleGaugeAtRestBehindTheMessagePanel) {
  WaitDialog wait({}, 50);
  wait.set_message("召测静态参数:进行中，请等待!");
  frm_press* press = wait.dialog();
  bkCProg* gauge = press->findChild<bkCProg*>("bkCProg1");
  ASSERT_NE(gauge, nullptr);
  EXPECT_EQ(gauge, press->gauge());
  EXPECT_EQ(gauge->parentWidget()->objectName(), "Picture1");
  EXPECT_EQ(gauge->geometry(), QRect(24, 0, 93, 93));
  EXPECT_TRUE(gauge->isVisible());
  // As designed: a needle at 0 of 150 on a 270-degree dial from lower left.
  EXPECT_EQ(gauge->Max(), 150);
  EXPECT_EQ(gauge->value(), 0);
  EXPECT_EQ(gauge->OffsetAngle(), 228);
  EXPECT_EQ(gauge->Span(), 270);
  EXPECT_EQ(gauge->TickFrequency(), 12.0f);
  EXPECT_TRUE(gauge->ShowNeedle());
  EXPECT_FALSE(gauge->ShowArc());
  EXPECT_FALSE(gauge->ShowCircle());
  EXPECT_TRUE(gauge->UseMask());
  EXPECT_EQ(gauge->MaskColor(), 0u);
  EXPECT_EQ(gauge->Font().family(), QStringLiteral("宋体"));
  EXPECT_EQ(gauge->Font().pointSizeF(), 9.0);
  EXPECT_EQ(QPoint(gauge->XCenter(), gauge->YCenter()), QPoint(46, 46));
  EXPECT_EQ(gauge->Radius(), 45);
  // The message panel lies in front: what shows over the gauge is the message.
  QWidget* over_gauge = press->childAt(70, 40);
  ASSERT_NE(over_gauge, nullptr);
  EXPECT_TRUE(over_gauge->objectName() == "Picture2" || over_gauge->objectName() == "Label2");
  // Drawn on its panel: a black needle towards the lower left.
  QImage panel(gauge->size(), QImage::Format_ARGB32);
  panel.fill(Qt::white);
  gauge->render(&panel, QPoint(), QRegion(), QWidget::RenderFlags());
  const gauge::Dial dial{228, true, 46, 46};
  EXPECT_EQ(panel.pixel(gauge::polar_point(dial, 20, 0)), qRgb(0, 0, 0));
  EXPECT_EQ(panel.pixel(gauge::polar_point(dial, 20, 270)), qRgb(255, 255, 255));
  EXPECT_EQ(panel.pixel(46, 20), qRgb(255, 255, 255));  // see-through: no dial background
  wait.close();
}

TEST(CornerRegion, CutsTheTopRightAndBottomLeftCorners) {
  QWidget window(nullptr, Qt::FramelessWindowHint);
  window.resize(200, 60);
  window.show();
  set_corner_region(&window);
  const QRegion mask = window.mask();
  const int w = 200, h = 60;
  EXPECT_FALSE(mask.contains(QPoint(w - 1, 0)));
  EXPECT_FALSE(mask.contains(QPoint(0, h - 1)));
  EXPECT_TRUE(mask.contains(QPoint(0, 0)));
  EXPECT_TRUE(mask.contains(QPoint(w - 1, h - 1)));
  EXPECT_TRUE(mask.contains(QPoint(w / 2, h / 2)));
  EXPECT_TRUE(mask.contains(QPoint(w - 10, 2)));
  EXPECT_EQ(corner_polygon(w, QSize(w, h)),
            QPolygon({QPoint(0, 0), QPoint(w - 6, 0), QPoint(w, 6), QPoint(w, h), QPoint(6, h),
                      QPoint(0, h - 6)}));
}

TEST(WindowFonts, SongFallsBackToAnInstalledCjkSerif) {
  install_font_fallbacks();
  const QFont font = song_font(20.25, true, true);
  const QFontInfo info(font);
  EXPECT_EQ(info.family(), "Noto Serif CJK SC");
  EXPECT_TRUE(info.bold());
  EXPECT_TRUE(info.italic() || font.italic());
}

}  // namespace
}  // namespace pq
