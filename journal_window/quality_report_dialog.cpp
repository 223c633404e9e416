/*
 * Builds the report's two dialogs on the heap and opens them with open(), so both functions return
 * before the user has answered. The answer comes back through the caller's callback, and
 * cancelling calls nothing. The callbacks are connected with `parent` as their context: it must
 * not be null, and once it is destroyed they are no longer called.
 */
#include "journal_window/quality_report_dialog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleValidator>
#include <QFileDialog>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

#include "quality/standards.h"

namespace pq::journal_window {

void ask_quality_report(
    QWidget* parent, std::function<void(double nominal_v, const quality::Standard& set)> accepted) {
  auto* dialog = new QDialog(parent);
  dialog->setObjectName(QStringLiteral("dlgQualityReport"));
  dialog->setWindowTitle(QCoreApplication::translate("pq::journal_window", "电能质量报告"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  auto* form = new QFormLayout(dialog);
  auto* nominal = new QLineEdit(QStringLiteral("220"), dialog);
  nominal->setObjectName(QStringLiteral("txtNominal"));
  nominal->setAccessibleName(QCoreApplication::translate("pq::journal_window", "标称相电压(V)"));
  // Takes 0.001 to 1e7 with up to 3 decimals: "220.5" is accepted, while "0" can be typed but does
  // not count as finished input.
  auto* validator = new QDoubleValidator(0.001, 1e7, 3, nominal);
  // Rules out exponents such as "1e3", which the default notation would take.
  validator->setNotation(QDoubleValidator::StandardNotation);
  nominal->setValidator(validator);
  form->addRow(QCoreApplication::translate("pq::journal_window", "标称相电压(V)："), nominal);
  auto* standard = new QComboBox(dialog);
  standard->setObjectName(QStringLiteral("cboStandard"));
  standard->setAccessibleName(QCoreApplication::translate("pq::journal_window", "标准"));
  // Each entry carries the id of its standard; the choice is later found by that id, not by the
  // caption.
  for (const quality::StandardItem& item : quality::standard_items(quality::Judgement::kReportSet))
    standard->addItem(item.caption, item.id);
  standard->setCurrentIndex(
      standard->findData(quality::default_standard(quality::Judgement::kReportSet).id));
  form->addRow(QCoreApplication::translate("pq::journal_window", "标准："), standard);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  buttons->button(QDialogButtonBox::Ok)
      ->setText(QCoreApplication::translate("pq::journal_window", "确定"));
  buttons->button(QDialogButtonBox::Cancel)
      ->setText(QCoreApplication::translate("pq::journal_window", "取消"));
  form->addRow(buttons);
  // A nominal voltage that is not a positive number keeps "确定" disabled.
  auto check = [nominal, buttons] {
    buttons->button(QDialogButtonBox::Ok)
        ->setEnabled(nominal->hasAcceptableInput() && nominal->text().toDouble() > 0);
  };
  // Not run for the starting text, which is valid and matches the button's enabled state.
  QObject::connect(nominal, &QLineEdit::textChanged, dialog, check);
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  QObject::connect(dialog, &QDialog::accepted, parent,
                   [accepted = std::move(accepted), nominal, standard] {
                     // The fields can still be read here, as a dialog that deletes itself on close
                     // does so only back in the event loop. The result of find_standard() is
                     // dereferenced at once, so the box may hold only ids from the same
                     // kReportSet.
                     accepted(nominal->text().toDouble(),
                              *quality::find_standard(quality::Judgement::kReportSet,
                                                      standard->currentData().toString()));
                   });
  dialog->open();
}

void ask_pdf_file(QWidget* parent, const QString& folder, const QString& proposed_name,
                  std::function<void(const QString& path)> chosen) {
  auto* save = new QFileDialog(
      parent, QCoreApplication::translate("pq::journal_window", "保存电能质量报告"), folder);
  save->setObjectName(QStringLiteral("dlgSavePdf"));
  save->setAttribute(Qt::WA_DeleteOnClose);
  // Uses Qt's own file dialog on every platform instead of the system's.
  save->setOption(QFileDialog::DontUseNativeDialog);
  save->setAcceptMode(QFileDialog::AcceptSave);
  save->setNameFilter(QStringLiteral("PDF (*.pdf)"));
  // Added to a name typed without a suffix: "report" becomes "report.pdf".
  save->setDefaultSuffix(QStringLiteral("pdf"));
  save->selectFile(proposed_name);
  // fileSelected comes only when the dialog is accepted, so `chosen` is not called on cancel.
  QObject::connect(save, &QFileDialog::fileSelected, parent, std::move(chosen));
  save->open();
}

}  // namespace pq::journal_window
