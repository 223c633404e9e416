// The time a download will take on the wire, asked about before a long one,
// and the elapsed time the summary reports.
#pragma once

#include <QString>
#include <QtGlobal>

namespace pq::records {

// The baud rate the line runs at: a baud of 0 or less (typed 0 or text)
// takes the serial line's own 9600.
int line_baud(int baud);

// Seconds on the wire: records x bytes x 10 bits / baud, in floating point.
double transfer_seconds(int record_count, int record_size, int baud);

// A transfer longer than this many seconds is asked about on a serial line.
inline constexpr double kConfirmAboveSeconds = 60.0;

// "1小时30.5分钟", "2.5分钟": whole hours ("##") from an hour on, then the
// minutes ("##0.##") of the seconds rounded (halves to even) to whole seconds.
QString estimate_text(double seconds);
// "通讯将耗时：约" + estimate_text + ",确定吗？"
QString estimate_question(double seconds);

// Seconds with up to 7 significant digits, as a single-precision number.
QString elapsed_text(qint64 elapsed_ms);
// "召测数据：" + record count + ",耗时:" + elapsed
QString summary_message(int record_count, const QString& elapsed);

}  // namespace pq::records
