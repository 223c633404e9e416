#include "report/pdf_report.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QSaveFile>
#include <algorithm>
#include <cmath>

#include "quality/harmonic_judgement.h"
#include "quality/judgement_text.h"

namespace pq::report {

namespace {

using quality::PollReport;
using quality::QuantityStatistics;
using quality::Verdict;

constexpr int kDpi = 300;
constexpr double kPageWidth = 210, kPageHeight = 297;  // A4, mm
constexpr double kLeft = 18, kRight = kPageWidth - 18, kTop = 18, kBottom = kPageHeight - 16;
// Latin letters and digits from DejaVu Sans, Chinese from Noto Sans CJK: the
// CJK font's digits inside Chinese runs come out as glyph variants that a
// reader of the PDF cannot turn back into text.
const QStringList kFamilies = {QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK SC")};

const QColor kInk(30, 30, 30);
const QColor kMuted(100, 100, 100);
const QColor kRule(150, 150, 150);
const QColor kAccent(24, 72, 128);
const QColor kShade(236, 241, 247);
const QColor kPass(0, 110, 40);
const QColor kFail(190, 20, 20);
const QColor kBand(214, 238, 214);
const QColor kEnvelope(160, 190, 225);
const QColor kLimit(200, 30, 30);

QString number(double v, int decimals) { return QString::number(v, 'f', decimals); }

// A time as the run saw it (its UTC offset), the machine's local time without one.
QDateTime at(const ReportTitle& title, std::int64_t ms) {
  return title.utc_offset_s
             ? QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, *title.utc_offset_s)
             : QDateTime::fromMSecsSinceEpoch(ms);
}

QString time_text(const ReportTitle& title, std::int64_t ms) {
  return at(title, ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QColor verdict_color(Verdict v) {
  return v == Verdict::kComplies ? kPass : v == Verdict::kExceeds ? kFail : kMuted;
}

// Drawing in millimetres on the PDF's device.
class Sheet {
 public:
  explicit Sheet(QPainter& painter) : p(painter) {}
  QPainter& p;

  static double px(double mm) { return mm * kDpi / 25.4; }
  static QRectF rect(double x, double y, double w, double h) {
    return {px(x), px(y), px(w), px(h)};
  }
  static QFont font(double points, bool bold = false) {
    QFont f;
    f.setFamilies(kFamilies);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
  }
  void text(double x, double y, double w, double h, const QString& s, double points,
            int flags = Qt::AlignLeft | Qt::AlignVCenter, bool bold = false,
            const QColor& color = kInk) {
    p.setFont(font(points, bold));
    p.setPen(color);
    p.drawText(rect(x, y, w, h), flags, s);
  }
  void line(double x1, double y1, double x2, double y2, const QColor& color, double width_mm,
            Qt::PenStyle style = Qt::SolidLine) {
    QPen pen(color, px(width_mm));
    pen.setStyle(style);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    p.drawLine(QPointF(px(x1), px(y1)), QPointF(px(x2), px(y2)));
  }
  void fill(double x, double y, double w, double h, const QColor& color) {
    p.fillRect(rect(x, y, w, h), color);
  }
};

// A value axis: nice round steps between lo and hi.
struct Axis {
  double lo = 0, hi = 1, step = 1;
};

Axis nice_axis(double lo, double hi, int ticks = 5) {
  if (!(hi > lo)) {
    const double pad = std::max(std::abs(lo) * 0.05, 1.0);
    lo -= pad;
    hi += pad;
  }
  const double raw = (hi - lo) / ticks;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  double step = magnitude;
  for (double m : {1.0, 2.0, 2.5, 5.0, 10.0}) {
    step = m * magnitude;
    if (raw <= step) break;
  }
  return {std::floor(lo / step) * step, std::ceil(hi / step) * step, step};
}

int decimals_for(double step) { return step >= 1 ? 0 : step >= 0.1 ? 1 : 2; }

// The frame of a chart: title above, the value axis with its grid on the left.
struct Plot {
  double x, y, w, h;  // the plotting area, mm
  Axis axis;
  double to_y(double v) const { return y + h - (v - axis.lo) / (axis.hi - axis.lo) * h; }
};

Plot draw_frame(Sheet& s, double x, double y, double w, double h, const QString& title,
                const QString& unit, const Axis& axis) {
  s.text(x, y, w, 6, title, 10.5, Qt::AlignLeft | Qt::AlignVCenter, true, kAccent);
  Plot plot{x + 14, y + 11, w - 16, h - 19, axis};
  s.fill(plot.x, plot.y, plot.w, plot.h, QColor(252, 252, 252));
  const int d = decimals_for(axis.step);
  for (double v = axis.lo; v <= axis.hi + axis.step / 2; v += axis.step) {
    const double yy = plot.to_y(v);
    s.line(plot.x, yy, plot.x + plot.w, yy, QColor(225, 225, 225), 0.15);
    s.text(x, yy - 2, 12.5, 4, number(v, d), 7, Qt::AlignRight | Qt::AlignVCenter, false, kMuted);
  }
  s.text(x, plot.y - 4.5, 12.5, 4, unit, 7, Qt::AlignRight | Qt::AlignVCenter, false, kMuted);
  s.line(plot.x, plot.y, plot.x, plot.y + plot.h, kRule, 0.25);
  s.line(plot.x, plot.y + plot.h, plot.x + plot.w, plot.y + plot.h, kRule, 0.25);
  return plot;
}

void legend_entry(Sheet& s, double x, double y, const QColor& color, const QString& label,
                  bool as_line = false) {
  if (as_line)
    s.line(x, y + 2, x + 5, y + 2, color, 0.5);
  else
    s.fill(x, y + 0.8, 5, 2.4, color);
  s.text(x + 6, y, 40, 4, label, 7, Qt::AlignLeft | Qt::AlignVCenter, false, kMuted);
}

// --- the parts of the page ------------------------------------------------------

QString standards_text(const quality::PollStatisticsOptions& o) {
  const QString set = o.standards->report.basis;
  return QStringLiteral("%1，标称相电压 %2 V，标称频率 %3 Hz")
      .arg(set, number(o.nominal_v, o.nominal_v == std::round(o.nominal_v) ? 0 : 1),
           number(o.nominal_hz, 0));
}

double title_block(Sheet& s, const ReportInput& in, const PollReport& r, double y) {
  s.text(kLeft, y, kRight - kLeft, 11, QStringLiteral("电能质量统计报告"), 20,
         Qt::AlignLeft | Qt::AlignVCenter, true, kAccent);
  s.text(
      kLeft, y, kRight - kLeft, 11,
      QStringLiteral("生成于 ") + in.title.generated.toString(QStringLiteral("yyyy-MM-dd HH:mm")),
      8, Qt::AlignRight | Qt::AlignBottom, false, kMuted);
  y += 13;
  s.line(kLeft, y, kRight, y, kAccent, 0.6);
  y += 3;
  const QString span =
      r.polls > 0 ? QStringLiteral("%1 至 %2（%3）")
                        .arg(time_text(in.title, r.first_ms), time_text(in.title, r.last_ms),
                             span_text(r.last_ms - r.first_ms))
                  : QStringLiteral("无轮询数据");
  const QString gaps = r.gaps == 0
                           ? QStringLiteral("%1 次轮询，无间断").arg(r.polls)
                           : QStringLiteral("%1 次轮询，间断 %2 处，共 %3，最长 %4")
                                 .arg(r.polls)
                                 .arg(r.gaps)
                                 .arg(span_text(r.gap_total_ms), span_text(r.longest_gap_ms));
  const std::pair<QString, QString> rows[] = {
      {QStringLiteral("仪表"), in.title.instrument},
      {QStringLiteral("通讯"),
       QStringLiteral("%1，地址 %2").arg(in.title.connection).arg(in.title.address)},
      {QStringLiteral("统计时段"), span},
      {QStringLiteral("数据"), gaps},
      {QStringLiteral("依据"), standards_text(r.options)},
      {QStringLiteral("程序"), QStringLiteral("pqdesk %1").arg(in.title.program_version)},
  };
  for (const auto& [label, value] : rows) {
    s.text(kLeft, y, 22, 5.5, label, 9, Qt::AlignLeft | Qt::AlignVCenter, true, kMuted);
    s.text(kLeft + 22, y, kRight - kLeft - 22, 5.5, value, 9);
    y += 5.5;
  }
  y += 2;
  // The honest label: what these numbers are and what they are not.
  s.fill(kLeft, y, kRight - kLeft, 11, QColor(255, 248, 225));
  s.text(kLeft + 3, y, kRight - kLeft - 6, 5.5, quality::polled_values_label(), 8.5,
         Qt::AlignLeft | Qt::AlignVCenter, true, QColor(120, 80, 0));
  s.text(kLeft + 3, y + 5, kRight - kLeft - 6, 5.5,
         QStringLiteral("标准的判定基于无间断的3秒/10分钟聚合值；本报告的结论仅供参考，"
                        "不能代替符合IEC 61000-4-30的测量。"),
         7.5, Qt::AlignLeft | Qt::AlignVCenter, false, QColor(120, 80, 0));
  return y + 14;
}

double verdict_table(Sheet& s, const PollReport& r, double y) {
  s.text(kLeft, y, 100, 6, QStringLiteral("统计与判定"), 10.5, Qt::AlignLeft | Qt::AlignVCenter,
         true, kAccent);
  y += 7;
  struct Column {
    const char* title;
    double width;
  };
  const Column columns[] = {{"指标", 41}, {"限值", 21},  {"值个数", 15}, {"最小", 15}, {"最大", 15},
                            {"平均", 15}, {"95%值", 15}, {"限值内", 17}, {"结论", 20}};
  const double row_h = 7;
  s.fill(kLeft, y, kRight - kLeft, row_h, kAccent);
  double x = kLeft;
  for (const Column& c : columns) {
    s.text(x + 1.5, y, c.width - 3, row_h, QString::fromUtf8(c.title), 8.5, Qt::AlignCenter, true,
           Qt::white);
    x += c.width;
  }
  y += row_h;
  int index = 0;
  for (const QuantityStatistics* q : {&r.voltage, &r.frequency, &r.thd}) {
    if (index++ % 2 == 1) s.fill(kLeft, y, kRight - kLeft, row_h * 1.6, kShade);
    const int d = q->unit == QLatin1String("Hz") ? 3 : 2;
    const bool values = q->count > 0;
    const QString cells[] = {
        QStringLiteral("%1（%2）").arg(q->name, q->unit),
        q->limit_text,
        QString::number(q->count),
        values ? number(q->min, d) : QStringLiteral("—"),
        values ? number(q->max, d) : QStringLiteral("—"),
        values ? number(q->mean, d) : QStringLiteral("—"),
        values ? number(q->p95, d) : QStringLiteral("—"),
        q->share_within ? number(*q->share_within * 100, 2) + QStringLiteral("%")
                        : QStringLiteral("—"),
        quality::verdict_text_zh(q->verdict),
    };
    x = kLeft;
    for (int c = 0; c < 9; ++c) {
      const bool verdict = c == 8;
      const int align =
          c == 0 || c == 1 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter;
      s.text(x + 1.5, y, columns[c].width - 3, row_h, cells[c],
             c == 0   ? 8
             : c == 1 ? 7.5
                      : 8.5,
             verdict ? Qt::AlignCenter : align, verdict,
             verdict ? verdict_color(q->verdict) : kInk);
      x += columns[c].width;
    }
    // Under each row: where its limit comes from, and what is missing.
    QString note = q->limit_source.isEmpty() ? QStringLiteral("所选标准中无此项限值")
                                             : QStringLiteral("依据 ") + q->limit_source;
    if (q->share_required < 1.0)
      note += QStringLiteral("，要求 %1% 的值在限值内").arg(number(q->share_required * 100, 0));
    if (q->missing > 0) note += QStringLiteral("；%1 个值未读到").arg(q->missing);
    s.text(kLeft + 1.5, y + row_h * 0.85, kRight - kLeft - 3, row_h * 0.7, note, 6.5,
           Qt::AlignLeft | Qt::AlignVCenter, false, kMuted);
    y += row_h * 1.6;
  }
  s.line(kLeft, y, kRight, y, kRule, 0.3);
  y += 3;
  const bool any = r.voltage.count + r.frequency.count + r.thd.count > 0;
  const QString overall = !any ? QStringLiteral("结论：无数据，不作判定")
                          : r.complies ? QStringLiteral("结论：所统计的轮询值均满足所选标准的限值")
                                       : QStringLiteral("结论：有指标超出所选标准的限值（见上表）");
  s.text(kLeft, y, kRight - kLeft, 7, overall, 11, Qt::AlignLeft | Qt::AlignVCenter, true,
         !any         ? kMuted
         : r.complies ? kPass
                      : kFail);
  return y + 11;
}

void voltage_trend(Sheet& s, const ReportInput& in, const PollReport& r, double y, double h) {
  double lo = 0, hi = 0;
  bool first = true;
  for (const auto& b : r.voltage_trend) {
    if (b.count == 0) continue;
    lo = first ? b.min : std::min(lo, b.min);
    hi = first ? b.max : std::max(hi, b.max);
    first = false;
  }
  if (first) lo = hi = r.options.nominal_v;
  if (r.band_low_v) lo = std::min(lo, *r.band_low_v);
  if (r.band_high_v) hi = std::max(hi, *r.band_high_v);
  const double pad = (hi - lo) * 0.06;
  const Plot plot =
      draw_frame(s, kLeft, y, kRight - kLeft, h,
                 QStringLiteral("电压趋势（各相电压，每列为该时段的最小～最大值与平均值）"),
                 QStringLiteral("V"), nice_axis(lo - pad, hi + pad));
  s.p.save();
  s.p.setClipRect(Sheet::rect(plot.x, plot.y, plot.w, plot.h));
  if (r.band_low_v && r.band_high_v) {
    s.fill(plot.x, plot.to_y(*r.band_high_v), plot.w,
           plot.to_y(*r.band_low_v) - plot.to_y(*r.band_high_v), kBand);
    s.line(plot.x, plot.to_y(*r.band_high_v), plot.x + plot.w, plot.to_y(*r.band_high_v), kLimit,
           0.3, Qt::DashLine);
    s.line(plot.x, plot.to_y(*r.band_low_v), plot.x + plot.w, plot.to_y(*r.band_low_v), kLimit, 0.3,
           Qt::DashLine);
  }
  s.line(plot.x, plot.to_y(r.options.nominal_v), plot.x + plot.w, plot.to_y(r.options.nominal_v),
         kMuted, 0.2, Qt::DotLine);
  // The time axis runs from the first poll to the last; each bucket covers
  // its stretch of it.
  const double t0 = static_cast<double>(r.first_ms);
  const double t1 = std::max(static_cast<double>(r.last_ms), t0 + 1);
  const auto to_x = [&](double t) {
    return plot.x + std::clamp((t - t0) / (t1 - t0), 0.0, 1.0) * plot.w;
  };
  QPainterPath mean;
  bool pen_down = false;
  for (const auto& b : r.voltage_trend) {
    if (b.count == 0) {
      pen_down = false;  // a gap stays a gap
      continue;
    }
    const double start = static_cast<double>(b.start_ms);
    const double x0 = to_x(start);
    const double x1 = std::max(to_x(start + static_cast<double>(r.trend_bucket_ms)), x0 + 0.1);
    const double top = plot.to_y(b.max), bottom = plot.to_y(b.min);
    s.fill(x0, top, x1 - x0, std::max(bottom - top, 0.15), kEnvelope);
    const QPointF point(Sheet::px((x0 + x1) / 2),
                        Sheet::px(plot.to_y(b.sum / static_cast<double>(b.count))));
    if (pen_down)
      mean.lineTo(point);
    else
      mean.moveTo(point);
    pen_down = true;
  }
  s.p.setPen(QPen(kAccent, Sheet::px(0.3)));
  s.p.setBrush(Qt::NoBrush);
  s.p.drawPath(mean);
  s.p.restore();
  // The run's first poll, its middle and its last poll.
  if (r.polls > 0) {
    for (int k = 0; k <= 2; ++k) {
      const double x = plot.x + plot.w * k / 2.0;
      const int align = k == 0 ? Qt::AlignLeft : k == 1 ? Qt::AlignHCenter : Qt::AlignRight;
      const double left = k == 0 ? x : k == 1 ? x - 20 : x - 40;
      const auto t = static_cast<std::int64_t>(t0 + (t1 - t0) * k / 2);
      s.text(left, plot.y + plot.h + 0.5, 40, 4,
             at(in.title, t).toString(QStringLiteral("MM-dd HH:mm")), 7, align | Qt::AlignTop,
             false, kMuted);
    }
  }
  double lx = plot.x + 2;
  const double ly = y + h - 3.5;
  legend_entry(s, lx, ly, kEnvelope, QStringLiteral("最小～最大"));
  lx += 26;
  legend_entry(s, lx, ly, kAccent, QStringLiteral("平均"), true);
  lx += 18;
  if (r.band_low_v)
    legend_entry(s, lx, ly, kBand, QStringLiteral("限值带 ") + r.voltage.limit_text);
}

void deviation_histogram(Sheet& s, const PollReport& r, double y, double h) {
  // The deviation's range, widened to show the limits, in 0.5 % bins.
  double lo = r.voltage.count ? r.voltage.min : -1, hi = r.voltage.count ? r.voltage.max : 1;
  std::optional<double> band;
  if (r.band_high_v) band = (*r.band_high_v / r.options.nominal_v - 1) * 100;
  if (band) {
    lo = std::min(lo, -*band - 1);
    hi = std::max(hi, *band + 1);
  }
  constexpr double kBin = 0.5;
  lo = std::floor(lo / kBin) * kBin;
  hi = std::ceil(hi / kBin) * kBin;
  if (hi - lo < 2) hi = lo + 2;
  const int bins = static_cast<int>(std::lround((hi - lo) / kBin));
  const std::vector<std::int64_t> counts = r.voltage_deviation.rebinned(lo, hi, bins);
  std::int64_t most = 1;
  for (auto c : counts) most = std::max(most, c);
  const double total = std::max<double>(1.0, static_cast<double>(r.voltage_deviation.count()));
  const Plot plot = draw_frame(
      s, kLeft, y, kRight - kLeft, h, QStringLiteral("电压偏差分布（每格 0.5%，纵轴为值的占比）"),
      QStringLiteral("%"), nice_axis(0, static_cast<double>(most) / total * 100));
  const auto to_x = [&](double v) { return plot.x + (v - lo) / (hi - lo) * plot.w; };
  for (int i = 0; i < bins; ++i) {
    if (counts[i] == 0) continue;
    const double share = static_cast<double>(counts[i]) / total * 100;
    const double x0 = to_x(lo + i * kBin), x1 = to_x(lo + (i + 1) * kBin);
    const double v = lo + (i + 0.5) * kBin;
    const bool outside = band && std::abs(v) > *band;
    s.fill(x0 + 0.15, plot.to_y(share), x1 - x0 - 0.3, plot.y + plot.h - plot.to_y(share),
           outside ? QColor(230, 120, 110) : kEnvelope);
  }
  if (band) {
    for (double edge : {-*band, *band})
      s.line(to_x(edge), plot.y, to_x(edge), plot.y + plot.h, kLimit, 0.35, Qt::DashLine);
  }
  const double step = (hi - lo) > 20 ? 5 : (hi - lo) > 8 ? 2 : 1;
  for (double v = std::ceil(lo / step) * step; v <= hi + 1e-9; v += step)
    s.text(to_x(v) - 8, plot.y + plot.h + 0.5, 16, 4, number(v, 0) + QStringLiteral("%"), 7,
           Qt::AlignHCenter | Qt::AlignTop, false, kMuted);
}

void harmonic_chart(Sheet& s, const ReportInput& in, const PollReport& r, double y, double h) {
  const HarmonicSnapshot& snap = *in.harmonics;
  const quality::HarmonicLimits limits = quality::harmonic_limits_for(r.options);
  const quality::HarmonicJudgement j = quality::judge_harmonics(limits, snap.voltage, snap.thd_u);
  double top = 1;
  for (std::size_t k = 1; k < snap.voltage.size(); ++k)
    if (std::isfinite(snap.voltage[k])) top = std::max(top, snap.voltage[k]);
  for (int order = 2; order <= quality::kHighestOrder; ++order)
    if (const auto l = limits.limit(order)) top = std::max(top, *l);
  const Plot plot =
      draw_frame(s, kLeft, y, kRight - kLeft, h,
                 QStringLiteral("电压谐波 2～50次（%1 召测，红线为 %2 限值）")
                     .arg(snap.time.toString(QStringLiteral("yyyy-MM-dd HH:mm")), limits.title),
                 QStringLiteral("%"), nice_axis(0, top * 1.1));
  const double slot = plot.w / 49.0;
  for (const quality::JudgedValue& v : j.orders) {
    const double x = plot.x + (v.order - 2) * slot;
    if (std::isfinite(v.measured) && v.measured > 0)
      s.fill(x + slot * 0.2, plot.to_y(v.measured), slot * 0.6,
             plot.y + plot.h - plot.to_y(v.measured),
             v.verdict == Verdict::kExceeds ? QColor(230, 120, 110) : QColor(225, 185, 40));
    if (v.limit)
      s.line(x + slot * 0.05, plot.to_y(*v.limit), x + slot * 0.95, plot.to_y(*v.limit), kLimit,
             0.4);
    if (v.order % 4 == 2 || v.order == 50)
      s.text(x - 3, plot.y + plot.h + 0.5, slot + 6, 4, QString::number(v.order), 7,
             Qt::AlignHCenter | Qt::AlignTop, false, kMuted);
  }
  s.text(kLeft, y + h - 3.5, kRight - kLeft, 5, quality::judgement_line(limits, j), 8.5,
         Qt::AlignLeft | Qt::AlignVCenter, true, j.complies ? kPass : kFail);
}

void footer(Sheet& s, const ReportInput& in, int page, int pages) {
  s.line(kLeft, kBottom, kRight, kBottom, kRule, 0.2);
  s.text(kLeft, kBottom + 1, 120, 5,
         QStringLiteral("%1 · 电能质量统计报告").arg(in.title.instrument), 7,
         Qt::AlignLeft | Qt::AlignVCenter, false, kMuted);
  s.text(kRight - 40, kBottom + 1, 40, 5, QStringLiteral("第 %1 页 共 %2 页").arg(page).arg(pages),
         7, Qt::AlignRight | Qt::AlignVCenter, false, kMuted);
}

}  // namespace

QString span_text(std::int64_t ms) {
  std::int64_t s = ms / 1000;
  const std::int64_t days = s / 86400, hours = s % 86400 / 3600, minutes = s % 3600 / 60;
  s %= 60;
  QString text;
  if (days) text += QStringLiteral("%1天").arg(days);
  if (hours) text += QStringLiteral("%1小时").arg(hours);
  if (minutes) text += QStringLiteral("%1分").arg(minutes);
  if (s || text.isEmpty()) text += QStringLiteral("%1秒").arg(s);
  return text;
}

bool write_pdf_report(const QString& path, const ReportInput& input, const PollReport& r,
                      QString* error) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    if (error) *error = file.errorString();
    return false;
  }
  {
    QPdfWriter writer(&file);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(kDpi);
    writer.setTitle(QStringLiteral("电能质量统计报告 %1").arg(input.title.instrument));
    writer.setCreator(QStringLiteral("pqdesk %1").arg(input.title.program_version));
    QPainter painter;
    if (!painter.begin(&writer)) {
      if (error) *error = QStringLiteral("cannot start the PDF");
      file.cancelWriting();
      return false;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    Sheet s(painter);
    const int pages = 2;
    double y = title_block(s, input, r, kTop);
    y = verdict_table(s, r, y);
    voltage_trend(s, input, r, y + 2, kBottom - y - 6);
    footer(s, input, 1, pages);

    writer.newPage();
    y = kTop;
    deviation_histogram(s, r, y, 95);
    y += 102;
    if (input.harmonics) {
      harmonic_chart(s, input, r, y, 100);
    } else {
      s.text(kLeft, y, kRight - kLeft, 8, QStringLiteral("本时段内没有谐波召测，无谐波图。"), 9,
             Qt::AlignLeft | Qt::AlignVCenter, false, kMuted);
    }
    footer(s, input, 2, pages);
    painter.end();
  }
  if (!file.commit()) {
    if (error) *error = file.errorString();
    return false;
  }
  return true;
}

}  // namespace pq::report
