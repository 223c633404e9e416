/*
 * Lays out a finished judgement of the voltage harmonics on a new sheet. Title, source and
 * conclusion fill rows 1 to 3, the headings row 5, and the judged values follow one to a row. No
 * limit is compared here: verdicts and margins are taken as given. Headings and verdict words pass
 * through Qt's translation, so they follow the translator installed when the sheet is made.
 */
#include "harmonics/limit_sheet.h"

#include <QCoreApplication>
#include <cmath>

#include "quality/judgement_text.h"

namespace pq::harmonics {

namespace {

const QString kNumberFormat = QStringLiteral("0.00");
constexpr int kHeaderRow = 5;

}  // namespace

QString limit_sheet_name() { return QCoreApplication::translate("pq::harmonics", "限值判定"); }

QString verdict_text(quality::Verdict verdict) {
  switch (verdict) {
    case quality::Verdict::kComplies:
      return QCoreApplication::translate("pq::harmonics", "合格");
    case quality::Verdict::kExceeds:
      return QCoreApplication::translate("pq::harmonics", "超限");
    case quality::Verdict::kNoLimit:
      return QCoreApplication::translate("pq::harmonics", "无限值");
    case quality::Verdict::kNotMeasured:
      return QCoreApplication::translate("pq::harmonics", "未测得");
  }
  // Reached only by a value outside the four verdicts. The switch has no default, so a compiler
  // can warn when a new verdict is not handled.
  return {};
}

int add_limit_sheet(Workbook& book, const quality::HarmonicLimits& limits,
                    const quality::HarmonicJudgement& judgement) {
  const int sheet = book.add_sheet(limit_sheet_name());
  book.set_text(sheet, 1, 1, QCoreApplication::translate("pq::harmonics", "电压谐波限值判定"));
  book.set_text(sheet, 1, 2, limits.title);
  book.set_text(sheet, 2, 1, QCoreApplication::translate("pq::harmonics", "依据"));
  book.set_text(sheet, 2, 2, limits.source);
  book.set_text(sheet, 3, 1, QCoreApplication::translate("pq::harmonics", "结论"));
  book.set_text(sheet, 3, 2, quality::judgement_line(limits, judgement));
  const QString headers[] = {QCoreApplication::translate("pq::harmonics", "次数"),
                             QCoreApplication::translate("pq::harmonics", "实测值 %"),
                             QCoreApplication::translate("pq::harmonics", "限值 %"),
                             QCoreApplication::translate("pq::harmonics", "余量 %"),
                             QCoreApplication::translate("pq::harmonics", "判定")};
  for (int c = 0; c < 5; ++c) book.set_text(sheet, kHeaderRow, c + 1, headers[c]);

  // Stored as a number with a display format rather than as text, so a spreadsheet can still
  // calculate with it.
  auto number = [&](int row, int column, double value) {
    book.set_number(sheet, row, column, value);
    book.set_format(sheet, row, column, kNumberFormat);
  };
  // put raises row before writing, so THDu lands in row 6 and the first entry of orders in row 7.
  int row = kHeaderRow;
  auto put = [&](const quality::JudgedValue& v) {
    ++row;
    if (v.order == 0)
      book.set_text(sheet, row, 1, QStringLiteral("THDu"));
    else
      book.set_number(sheet, row, 1, v.order);
    // A value the instrument did not send stays an empty cell.
    if (v.verdict != quality::Verdict::kNotMeasured && std::isfinite(v.measured))
      number(row, 2, v.measured);
    if (v.limit) number(row, 3, *v.limit);
    // A margin needs both a limit and a measurement; without either one the cell stays empty.
    if (v.limit && v.verdict != quality::Verdict::kNotMeasured) number(row, 4, v.margin);
    book.set_text(sheet, row, 5, verdict_text(v.verdict));
  };
  put(judgement.thd);
  for (const quality::JudgedValue& v : judgement.orders) put(v);
  return sheet;
}

}  // namespace pq::harmonics
