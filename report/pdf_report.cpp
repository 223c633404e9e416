/*
 * Draws the report page by page through one Sheet on a QPdfWriter, whose output goes into a
 * QSaveFile, so the target path changes only if the commit at the end succeeds. The first page
 * stacks its sections by handing each the height the previous one returned. The second page uses
 * fixed heights, and an assessment adds two more.
 */
#include "report/pdf_report.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include "report/pdf_sections.h"

namespace pq::report {

bool write_pdf_report(const QString& path, const ReportInput& input, const quality::PollReport& r,
                      QString* error) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    if (error) *error = file.errorString();
    return false;
  }
  {
    // The inner scope ends the painter and then the writer before the commit, so the whole PDF has
    // reached the file by then.
    QPdfWriter writer(&file);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // Without margins the painter's origin is the paper's corner, which Sheet's millimetres count
    // from.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(pdf::kDpi);
    writer.setTitle(QCoreApplication::translate("pq::report", "电能质量统计报告 %1")
                        .arg(input.title.instrument));
    writer.setCreator(pdf::program_text(input.title.program_version));
    QPainter painter;
    if (!painter.begin(&writer)) {
      if (error) *error = QStringLiteral("cannot start the PDF");
      file.cancelWriting();
      return false;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    pdf::Sheet s(painter);
    // Fixed before drawing starts, because every footer prints the total.
    const int pages = input.assessment ? 4 : 2;
    double y = pdf::title_block(s, input, r, pdf::kTop);
    y = pdf::verdict_table(s, r, y);
    // The trend takes the height left over: with y at 144.6 it runs from 146.6 for 130.4 mm to
    // 277, 4 mm above the footer's rule.
    pdf::voltage_trend(s, input, r, y + 2, pdf::kBottom - y - 6);
    pdf::footer(s, input, 1, pages);

    writer.newPage();
    y = pdf::kTop;
    pdf::deviation_histogram(s, r, y, 95);
    y += 102;
    if (input.harmonics) {
      pdf::harmonic_chart(s, input, r, y, 100);
    } else {
      s.text(pdf::kLeft, y, pdf::kRight - pdf::kLeft, 8,
             QCoreApplication::translate("pq::report", "本时段内没有谐波召测，无谐波图。"), 9,
             Qt::AlignLeft | Qt::AlignVCenter, false, pdf::kMuted);
    }
    pdf::footer(s, input, 2, pages);
    if (input.assessment) {
      writer.newPage();
      pdf::assessment_page(s, input, *input.assessment);
      pdf::footer(s, input, 3, pages);
      writer.newPage();
      pdf::events_page(s, input, *input.assessment);
      pdf::footer(s, input, 4, pages);
    }
    painter.end();
  }
  if (!file.commit()) {
    if (error) *error = file.errorString();
    return false;
  }
  return true;
}

}  // namespace pq::report
