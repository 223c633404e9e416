#include "pqlink/patrol_verb.h"

#include <QDateTime>
#include <QThread>
#include <cmath>

#include "link/page_lock.h"
#include "live/live_block.h"
#include "live/log_table.h"
#include "platform/workbook_io.h"

namespace pq {

int verb_patrol(RequestCycle& link, const QStringList& args, QTextStream& out, QTextStream& err) {
  int count = -1;
  double delay = 0;
  QString path;
  for (int i = 0; i < args.size(); ++i) {
    const bool has_value = i + 1 < args.size();
    bool ok = true;
    if (args[i] == QLatin1String("--count") && has_value) {
      count = args[++i].toInt(&ok);
      ok = ok && count >= 1;
    } else if (args[i] == QLatin1String("--delay") && has_value) {
      delay = args[++i].toDouble(&ok);
      ok = ok && delay >= 0 && delay <= 65;  // the window's limit
    } else if (args[i] == QLatin1String("--export") && has_value) {
      path = args[++i];
    } else {
      throw PatrolUsageError{QStringLiteral("patrol: unexpected %1").arg(args[i])};
    }
    if (!ok) throw PatrolUsageError{QStringLiteral("patrol: bad value for %1").arg(args[i - 1])};
  }
  if (count < 1 || path.isEmpty())
    throw PatrolUsageError{QStringLiteral("patrol --count N [--delay S] --export FILE")};

  const PageCheck check = lock_and_check_page(link);
  if (!check.confirmed) {
    err << "pqlink: " << check.message.trimmed() << Qt::endl;
    return 1;
  }
  Workbook book;
  live::init_log_sheet(book);
  live::LogRowCounter counter;
  const auto interval_ms = static_cast<unsigned long>(std::lround(delay * 1000 + 1));
  int failed = 0;
  for (int n = 0; n < count; ++n) {
    if (n > 0) QThread::msleep(interval_ms);
    const ReadResult block =
        link.TX(live::kFirstRegister, ValueKind::Float32, live::kRegisterCount);
    if (!block.good()) {
      ++failed;
      continue;
    }
    const live::PollResult result =
        live::make_poll_result(block.values, QDateTime::currentDateTime());
    live::write_log_row(book, counter.advance(), result);
  }
  QString error;
  if (!write_workbook(book, path, file_type_for_path(path), &error)) {
    err << "pqlink: cannot write " << path << ": " << error << Qt::endl;
    return 1;
  }
  out << "polls " << count << ", good " << (count - failed) << ", failed " << failed << ", written "
      << path << Qt::endl;
  if (failed > 0) {
    err << "pqlink: " << failed << " of " << count << " polls failed" << Qt::endl;
    return 1;
  }
  return 0;
}

}  // namespace pq
