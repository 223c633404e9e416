// A journal holding a dozen hand-checked polls of a patrol run with a gap,
// and two harmonic acquisitions, one inside the run's span: the report's
// tests read it through the report's source and through pqlink.
#pragma once

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "harmonics/acquisition_capture.h"
#include "journal/journal.h"
#include "live/patrol_journal.h"

namespace pq::test {

inline const QDateTime kStart(QDate(2026, 3, 1), QTime(8, 0), Qt::OffsetFromUTC, 8 * 3600);

inline std::vector<double> block(double u, double f, double thd) {
  std::vector<double> v(journal::kPollValues, 1.0);
  v[0] = u;
  v[7] = f;
  v[17] = thd;
  return v;
}

inline QByteArray acquisition(double thd, double third) {
  QJsonArray summary{thd, 220.0, 220.1, 0.0, 10.0, 5.0, 5.1, 0.0};
  QJsonArray voltage;
  for (int order = 1; order <= 50; ++order)
    voltage.append(order == 1 ? 100.0 : order == 3 ? third : 0.1);
  QJsonObject o{{"summary", summary}, {"voltage_harmonics", voltage}};
  return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Six polls 10 s apart from 08:00 (+08:00), two failed polls, nothing until
// 200 s, six more: voltages 220, 231, 209, eight times 220, 240 (deviations
// 0, +5, -5, 0 ... +9.09 %), 50 Hz but 50.1 Hz once, THDu 2 % but 3 % once.
// Then acquisitions (THDu 5 %, order 3 4.5 %) at 08:01:45 inside the span
// and (9.5 %, 9 %) at 08:15:05 outside it. Returns the patrol run.
inline qint64 fill_dozen(journal::Journal& j) {
  journal::RunStart s{live::kPatrolRun,
                      kStart,
                      7,
                      QStringLiteral("/dev/ttyUSB0"),
                      9600,
                      QStringLiteral("PA-100 #42"),
                      QStringLiteral("0.1")};
  const qint64 run = j.begin_run(s);
  EXPECT_GT(run, 0);
  const double u[12] = {220, 231, 209, 220, 220, 220, 220, 220, 220, 220, 220, 240};
  for (int i = 0; i < 12; ++i) {
    const int t = i < 6 ? 10 * i : 200 + 10 * (i - 6);
    EXPECT_TRUE(j.append_poll(run, kStart.addSecs(t),
                              block(u[i], i == 4 ? 50.1 : 50.0, i == 8 ? 3.0 : 2.0)));
    if (i == 5) {
      EXPECT_TRUE(j.append_gap(run, kStart.addSecs(60)));
      EXPECT_TRUE(j.append_gap(run, kStart.addSecs(70)));
    }
  }
  j.end_run(run, true, kStart.addSecs(260));
  s.kind = harmonics::kHarmonicsRun;
  for (const auto& [at, third] : {std::pair{100, 4.5}, std::pair{900, 9.0}}) {
    s.start = kStart.addSecs(at);
    const qint64 h = j.begin_run(s);
    EXPECT_TRUE(j.append_capture(h, kStart.addSecs(at + 5), harmonics::kAcquisitionCapture,
                                 acquisition(third + 0.5, third)));
    j.end_run(h, true, kStart.addSecs(at + 6));
  }
  return run;
}

}  // namespace pq::test
