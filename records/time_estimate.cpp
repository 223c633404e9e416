/*
 * Turns a record count, record size and baud into seconds on the wire and words these for the
 * question before a download; it also words the elapsed time and the closing summary.
 */
#include "records/time_estimate.h"

#include <QCoreApplication>
#include <cmath>

#include "platform/number_format.h"

namespace pq::records {

namespace {

// Rounds to whole seconds with halves to the even neighbour.
qint64 round_half_even(double seconds) {
  const double whole = std::floor(seconds);
  const double rest = seconds - whole;
  qint64 r = static_cast<qint64>(whole);
  // 2.5 stays 2 because 2 is even, while 3.5 becomes 4.
  if (rest > 0.5 || (rest == 0.5 && r % 2 != 0)) ++r;
  return r;
}

}  // namespace

int line_baud(int baud) { return baud > 0 ? baud : 9600; }

double transfer_seconds(int record_count, int record_size, int baud) {
  // Ten bits per byte count the start and stop bits: 960 records of 112 bytes at 9600 baud take
  // 112 s. Converting to double first keeps the product from overflowing int.
  return double(record_count) * double(record_size) * 10.0 / double(line_baud(baud));
}

QString estimate_text(double seconds) {
  const qint64 whole = round_half_even(seconds);
  QString text;
  if (seconds >= 3600.0)
    text = QCoreApplication::translate("pq::records", "%1小时")
               .arg(format_number(double(whole / 3600), QStringLiteral("##")));
  // 5430 s leaves 1830 s after the hour, shown as 30.5 minutes.
  text += QCoreApplication::translate("pq::records", "%1分钟")
              .arg(format_number(double(whole % 3600) / 60.0, QStringLiteral("##0.##")));
  return text;
}

QString estimate_question(double seconds) {
  return QCoreApplication::translate("pq::records", "通讯将耗时：约%1,确定吗？")
      .arg(estimate_text(seconds));
}

QString elapsed_text(qint64 elapsed_ms) {
  const float seconds = static_cast<float>(double(elapsed_ms) / 1000.0);
  return QString::number(seconds, 'g', 7);
}

QString summary_message(int record_count, const QString& elapsed) {
  return QCoreApplication::translate("pq::records", "召测数据：%1,耗时:%2")
      .arg(QString::number(record_count), elapsed);
}

}  // namespace pq::records
