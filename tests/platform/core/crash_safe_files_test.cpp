// A program killed (SIGKILL) in the middle of saving leaves the file it was
// replacing intact and complete, and no temporary the program would take for
// a real file: a child rewrites para.vts, an .XLS export, an .xlsx export and
// a params file in a loop and is killed at many points of a save.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>

#include "platform/core/python_reader.h"
#include "platform/zip_check.h"
#include "tests/platform/core/crash_safe_content.h"

namespace {

constexpr int kKills = 8;  // per file

struct Kind {
  const char* kind;
  const char* file;
};
constexpr Kind kKinds[] = {
    {"vts", "para.vts"}, {"xls", "export.xls"}, {"xlsx", "export.xlsx"}, {"params", "params.txt"}};

// The child's last completed save, from its "<version> <us>" lines.
struct Progress {
  int version = 0;
  qint64 save_us = 0;
};
Progress read_progress(QProcess& child, Progress last) {
  const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
  for (const QByteArray& line : lines) {
    const QList<QByteArray> parts = line.split(' ');
    if (parts.size() == 2) last = {parts[0].toInt(), parts[1].toLongLong()};
  }
  return last;
}

// The files the process has open in `dir`: a save under way (a named
// temporary, or the unnamed one QSaveFile makes, shown as "dir/#n (deleted)"),
// as paths under /proc that stat() follows to the file itself.
QStringList files_open_in(qint64 pid, const QString& dir) {
  QStringList open;
  const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
  for (const QString& fd : fds.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
    char target[4096];
    const ssize_t n =
        ::readlink(QFile::encodeName(fds.filePath(fd)).constData(), target, sizeof target - 1);
    if (n > 0 && QString::fromLocal8Bit(target, n).startsWith(dir + QLatin1Char('/')))
      open << fds.filePath(fd);
  }
  return open;
}

bool is_stopped(qint64 pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return false;
  const QByteArray line = stat.readAll();
  const qsizetype end = line.lastIndexOf(')');  // the state follows the command name
  return end > 0 && end + 2 < line.size() && line[end + 2] == 'T';
}

// Watches the child until a save of its holds a file in `dir` open with at
// least `min_bytes` written, and stops it there (SIGSTOP), checked once it is
// stopped. False when no save was caught before the deadline.
bool stop_mid_save(qint64 pid, const QString& dir, qint64 min_bytes) {
  QDeadlineTimer deadline(60000);
  while (!deadline.hasExpired()) {
    bool ready = false;
    for (const QString& fd : files_open_in(pid, dir)) {
      struct stat info {};
      if (::stat(QFile::encodeName(fd).constData(), &info) == 0 && info.st_size >= min_bytes)
        ready = true;
    }
    if (!ready) continue;
    ::kill(static_cast<pid_t>(pid), SIGSTOP);
    while (!is_stopped(pid) && !deadline.hasExpired()) {
    }
    if (!files_open_in(pid, dir).isEmpty()) return true;
    ::kill(static_cast<pid_t>(pid), SIGCONT);  // it finished that save meanwhile
  }
  return false;
}

// The version a .vts or params file holds, or -1 when it is not a complete one.
int version_in(const QString& kind, const QString& path) {
  if (kind == QLatin1String("params")) {
    QString error;
    const auto config = pq::params::read_config_file(path, &error);
    if (!config || config->values.size() != pq::params::value_slots().size()) return -1;
    const int version = static_cast<int>(config->values.front().value);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.readAll() != pq_test::version_params(version))
      return -1;
    return version;
  }
  pq::Workbook book;
  QString error;
  if (!pq::load_vts(path, &book, &error)) return -1;
  const int version = static_cast<int>(book.number(1, 1, 1));
  return pq::vts_bytes(book) == pq::vts_bytes(pq_test::version_workbook(version)) ? version : -1;
}

// A1, the text below the numbers and the last number of every Excel file,
// read by xlrd and openpyxl.
const char* const kReadExcel = R"PY(
import json, sys, xlrd, openpyxl
out = []
for path in sys.argv[1:]:
    if path.endswith('.xlsx'):
        ws = openpyxl.load_workbook(path, read_only=True).worksheets[0]
        rows = {r[0].row: r for r in ws.iter_rows(min_row=1, max_row=601) if r and r[0].row in (1, 600, 601)}
        out.append([rows[1][0].value, rows[601][0].value, rows[600][19].value])
    else:
        sh = xlrd.open_workbook(path).sheet_by_index(0)
        out.append([sh.cell_value(0, 0), sh.cell_value(600, 0), sh.cell_value(599, 19)])
print(json.dumps(out))
)PY";

TEST(CrashSafeFiles, KilledSavesLeaveTheOldFileWholeAndNoFileMistakenForOne) {
  const QString writer = qEnvironmentVariable("PQ_BIN_DIR") + QStringLiteral("/crash_safe_writer");
  ASSERT_TRUE(QFile::exists(writer)) << writer.toStdString();
  QTemporaryDir excel_copies;
  QStringList copies;                        // Excel files as found after each kill
  std::vector<std::pair<int, int>> allowed;  // the versions each copy may hold

  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.kind);
    const QString kind = QString::fromLatin1(k.kind);
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromLatin1(k.file));
    QString error;
    ASSERT_TRUE(pq_test::save_version(kind, path, 0, &error)) << error.toStdString();

    for (int i = 0; i < kKills; ++i) {
      QProcess child;
      child.start(writer, {kind, path});
      ASSERT_TRUE(child.waitForStarted(10000));
      // Once a first save is done, the child is in its loop. Half the kills
      // land where they fall between and in saves; the other half are caught
      // inside a save, at a point spread over the bytes it writes.
      Progress progress;
      while (progress.version == 0) {
        ASSERT_TRUE(child.waitForReadyRead(20000)) << child.readAllStandardError().toStdString();
        progress = read_progress(child, progress);
      }
      if (i % 2 == 1) {
        const qint64 min_bytes = QFileInfo(path).size() * (i / 2) / (kKills / 2);
        ASSERT_TRUE(stop_mid_save(child.processId(), dir.path(), min_bytes)) << "kill " << i;
      }
      ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
      ASSERT_TRUE(child.waitForFinished(10000));
      ASSERT_EQ(child.exitStatus(), QProcess::CrashExit);
      progress = read_progress(child, progress);

      // The file is the last save completed or the one after it, whole.
      if (kind == QLatin1String("vts") || kind == QLatin1String("params")) {
        const int version = version_in(kind, path);
        EXPECT_TRUE(version == progress.version || version == progress.version + 1)
            << "kill " << i << ": holds " << version << " after save " << progress.version;
      } else {
        const QString copy = excel_copies.filePath(
            QStringLiteral("%1-%2.%3").arg(i).arg(progress.version).arg(kind));
        ASSERT_TRUE(QFile::copy(path, copy));
        copies << copy;
        allowed.emplace_back(progress.version, progress.version + 1);
        if (kind == QLatin1String("xlsx")) {
          EXPECT_TRUE(pq::xlsx_is_complete(path)) << i;
        }
      }

      // Whatever else is left is no file the program opens or would take for one.
      const QStringList now = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
      for (const QString& name : now) {
        if (name == QString::fromLatin1(k.file)) continue;
        EXPECT_EQ(pq::file_type_for_path(dir.filePath(name)), pq::FileType::Unknown)
            << name.toStdString();
        EXPECT_FALSE(name.endsWith(QLatin1String(".txt"))) << name.toStdString();
      }
    }
    // And the next save still replaces the file.
    ASSERT_TRUE(pq_test::save_version(kind, path, 1000, &error)) << error.toStdString();
    if (kind == QLatin1String("vts") || kind == QLatin1String("params")) {
      EXPECT_EQ(version_in(kind, path), 1000);
    }
  }

  QString error;
  const QJsonDocument read = pq_test::run_python(QString::fromUtf8(kReadExcel), copies, &error);
  ASSERT_TRUE(read.isArray()) << error.toStdString();
  ASSERT_EQ(read.array().size(), copies.size());
  for (qsizetype i = 0; i < copies.size(); ++i) {
    const QJsonArray cells = read.array()[i].toArray();
    const int version = cells[0].toInt(-1);
    EXPECT_TRUE(version == allowed[i].first || version == allowed[i].second)
        << copies[i].toStdString() << " holds " << version;
    EXPECT_EQ(cells[1].toString(), QStringLiteral("第%1版").arg(version))
        << copies[i].toStdString();
    EXPECT_EQ(cells[2].toDouble(), 600 * 0.25 + 20) << copies[i].toStdString();
  }
}

}  // namespace
