// A pseudo-terminal pair made by socat: the link opens one end, a test peer
// the other.
#pragma once

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

namespace pq::test {

class SocatPair {
 public:
  SocatPair() {
    a_ = dir_.filePath("a");
    b_ = dir_.filePath("b");
    process_.start("socat", {QString("pty,raw,echo=0,link=%1").arg(a_),
                             QString("pty,raw,echo=0,link=%1").arg(b_)});
    for (int i = 0; i < 200 && !(QFileInfo::exists(a_) && QFileInfo::exists(b_)); ++i)
      QThread::msleep(10);
  }
  ~SocatPair() {
    process_.terminate();
    process_.waitForFinished(2000);
  }
  bool ready() const { return QFileInfo::exists(a_) && QFileInfo::exists(b_); }
  QString link_end() const { return a_; }
  QString peer_end() const { return b_; }

 private:
  QTemporaryDir dir_;
  QString a_, b_;
  QProcess process_;
};

}  // namespace pq::test
