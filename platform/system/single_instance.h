// Keeps the program to one running copy per user: the first start holds a
// lock file until it ends; a later start finds it held and ends at once.
// A copy that crashed leaves its lock file behind, but the process named in it
// is gone, so the next start takes the lock over.
#pragma once

#include <QLockFile>
#include <QString>

namespace pq {

class SingleInstance {
 public:
  explicit SingleInstance(const QString& lock_path = default_lock_path());
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // True when this copy now holds the lock (or already did).
  bool acquire();
  bool held() const;
  void release();

  QString lock_path() const { return path_; }

  // "pqdesk.lock" in the user's runtime folder, or the temp folder without one.
  static QString default_lock_path();

 private:
  QString path_;
  QLockFile lock_;
};

}  // namespace pq
