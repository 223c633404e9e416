// The dialogs of the journal window's power-quality report: "电能质量报告"
// asks the nominal voltage and the standards (dlgQualityReport), and the
// report's PDF is offered through a save dialog (dlgSavePdf). Both are
// window-modal and delete themselves once answered.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace pq::quality {
struct Standard;
}

namespace pq::journal_window {

// "确定" (enabled only for a positive nominal voltage) calls `accepted` with
// the nominal phase voltage and the report set of standards chosen.
void ask_quality_report(
    QWidget* parent, std::function<void(double nominal_v, const quality::Standard& set)> accepted);

// The save dialog for the PDF, opened in `folder` proposing `proposed_name`;
// `chosen` gets the file the user chose.
void ask_pdf_file(QWidget* parent, const QString& folder, const QString& proposed_name,
                  std::function<void(const QString& path)> chosen);

}  // namespace pq::journal_window
