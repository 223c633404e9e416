// The real dialogs of the export, driven as a user would: the save dialog's
// folder, proposed name, filters and default suffix; the overwrite question;
// the success message.
#include "platform/dialogs/export_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

namespace {

// Runs `act` on the modal dialog of type T once it is up.
template <typename T>
void when_shown(std::function<void(T*)> act) {
  // Called ahead of the blocking call under test: once the dialog runs its own event loop the
  // test's next line has to wait, so a timer firing inside that loop does the user's part.
  auto* timer = new QTimer(qApp);
  timer->setInterval(5);
  // With no modal widget up, or one of another type, the cast gives null and the timer simply
  // tries again 5 ms later.
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
      // Stopped before `act` runs, because `act` closes the dialog and usually holds references to
      // the test's locals; a later tick could find the next dialog and use them after they are
      // gone.
      timer->stop();
      act(dialog);
    }
  });
  timer->start();
}

TEST(ExportDialogs, SaveDialogOpensInTheFolderWithTheNameAndXlsFirst) {
  QTemporaryDir dir;
  QWidget parent;
  pq::QtExportUi ui(&parent);
  QStringList filters;
  QString suffix, folder;
  when_shown<QFileDialog>([&](QFileDialog* dialog) {
    filters = dialog->nameFilters();
    suffix = dialog->defaultSuffix();
    folder = dialog->directory().absolutePath();
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->selectedNameFilter(), "*.XLS");
    // QFileDialog declares accept() protected while QDialog has it public; the cast gets past
    // that, and the virtual call still runs the file dialog's own version.
    static_cast<QDialog*>(dialog)->accept();  // the "Save" button
  });
  // The proposed name carries no extension, so the ".XLS" in the expected path has to come from
  // the default suffix.
  const std::optional<pq::SaveChoice> choice = ui.choose_file(dir.path(), "数据(171013143005)");
  ASSERT_TRUE(choice.has_value());
  EXPECT_EQ(choice->path, dir.filePath("数据(171013143005).XLS"));
  EXPECT_EQ(choice->filter_type, pq::FileType::Excel97);
  EXPECT_EQ(folder, dir.path());
  EXPECT_EQ(suffix, "XLS");
  ASSERT_EQ(filters.size(), 3);
  EXPECT_EQ(filters[0], "*.XLS");
  EXPECT_TRUE(filters[1].contains("*.xlsx"));
  EXPECT_TRUE(filters[2].contains("*.csv"));
}

TEST(ExportDialogs, ChoosingAnotherFilterChangesTheSuffixAndType) {
  QTemporaryDir dir;
  pq::QtExportUi ui(nullptr);
  when_shown<QFileDialog>([](QFileDialog* dialog) {
    const QString csv = dialog->nameFilters().at(2);
    dialog->selectNameFilter(csv);
    // Qt sends this signal when a user picks a filter, not when selectNameFilter() is called from
    // code, so anything connected to it would otherwise miss the change.
    emit dialog->filterSelected(csv);         // as the filter box does
    static_cast<QDialog*>(dialog)->accept();  // the "Save" button
  });
  const std::optional<pq::SaveChoice> choice = ui.choose_file(dir.path(), "记录(171013143005)");
  ASSERT_TRUE(choice.has_value());
  EXPECT_EQ(choice->path, dir.filePath("记录(171013143005).csv"));
  EXPECT_EQ(choice->filter_type, pq::FileType::Csv);
  EXPECT_EQ(pq::export_type_for(*choice), pq::FileType::Csv);
}

TEST(ExportDialogs, CancelGivesNoChoice) {
  QTemporaryDir dir;
  pq::QtExportUi ui(nullptr);
  when_shown<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
  EXPECT_FALSE(ui.choose_file(dir.path(), "数据").has_value());
}

TEST(ExportDialogs, OverwriteQuestionNamesTheFileAndDefaultsToNo) {
  pq::QtExportUi ui(nullptr);
  for (const bool yes : {false, true}) {
    QString text, title, name, accessible;
    when_shown<QMessageBox>([&](QMessageBox* box) {
      text = box->text();
      title = box->windowTitle();
      name = box->objectName();
      accessible = box->accessibleName();
      EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
      box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
    });
    // The test creates no such file: the question is built from the path alone, and its text shows
    // the file name without the folder.
    EXPECT_EQ(ui.confirm_overwrite("/out/数据.XLS"), yes);
    EXPECT_EQ(text, "数据.XLS 已存在。\n要替换它吗？");
    EXPECT_EQ(title, "另存为");
    EXPECT_EQ(name, "question") << "found by name, as the program's other boxes";
    EXPECT_EQ(accessible, text);
  }
  // Escape or the close box answers "no".
  when_shown<QMessageBox>([](QMessageBox* box) { box->reject(); });
  EXPECT_FALSE(ui.confirm_overwrite("/out/数据.XLS"));
}

TEST(ExportDialogs, MessageLooksLikeTheProgramsOwnMessages) {
  // The message box title is expected to equal this name, so it is set before a box is shown.
  QCoreApplication::setApplicationName("pqdesk");
  pq::QtExportUi ui(nullptr);
  for (const QString& message :
       {QString("导出常规数据成功！"), pq::too_many_rows_for_xls_message(70000)}) {
    QString text, title, name, accessible;
    // Starts as an icon the box should not have, so that NoIcon below proves the value was read
    // from the box.
    QMessageBox::Icon icon = QMessageBox::Critical;
    QList<QAbstractButton*> buttons;
    when_shown<QMessageBox>([&](QMessageBox* box) {
      text = box->text();
      title = box->windowTitle();
      name = box->objectName();
      accessible = box->accessibleName();
      icon = box->icon();
      buttons = box->buttons();
      EXPECT_NE(box->button(QMessageBox::Ok), nullptr);
      box->button(QMessageBox::Ok)->click();
    });
    ui.show_message(message);
    EXPECT_EQ(text, message);
    EXPECT_EQ(title, "pqdesk");
    EXPECT_EQ(name, "message");
    EXPECT_EQ(accessible, message);
    EXPECT_EQ(icon, QMessageBox::NoIcon);
    // Just the count is read here; the pointers in the list belong to a box that has already
    // closed.
    EXPECT_EQ(buttons.size(), 1);
  }
}

}  // namespace
