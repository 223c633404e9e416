/*
 * Keeps one stderr line redrawn in place: show() drops a call that comes too soon unless forced,
 * and close() ends a line only once, so repeated closes print nothing.
 */
#include "pqlink/progress_line.h"

namespace pq {

ProgressLine::ProgressLine(QTextStream& err, bool shown, Style style, qint64 every_ms)
    : err_(err), shown_(shown), style_(style), every_ms_(every_ms) {
  since_.start();
}

void ProgressLine::show(const QString& text, bool now) {
  if (!shown_ || (!now && since_.elapsed() < every_ms_)) return;
  since_.restart();
  err_ << (style_ == Style::Kept ? "\r" : "\r\033[K") << text << Qt::flush;
  open_ = true;
}

void ProgressLine::close() {
  if (!open_) return;
  if (style_ == Style::Kept)
    err_ << Qt::endl;
  else
    err_ << "\r\033[K" << Qt::flush;
  open_ = false;
}

}  // namespace pq
