// pqlink's progress display on stderr: one line redrawn in place while a verb
// works, ended before anything else is printed. Drawn only on a terminal.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QTextStream>

namespace pq {

class ProgressLine {
 public:
  enum class Style {
    Kept,     // "\r" + text; ended with a newline, the last state stays readable
    Cleared,  // "\r\033[K" + text; ended by clearing it
  };

  // `shown`: stderr is a terminal. `every_ms`: redraw at most this often (the
  // link's requests are faster than anyone reads).
  ProgressLine(QTextStream& err, bool shown, Style style = Style::Kept, qint64 every_ms = 200);

  // Draws `text` over the line: when `every_ms` has passed since the last
  // drawing (or since the line was made), or at once when `now` (a first or
  // last step).
  void show(const QString& text, bool now = false);
  // Ends the line when one is drawn.
  void close();
  bool open() const { return open_; }

 private:
  QTextStream& err_;
  bool shown_;
  Style style_;
  qint64 every_ms_;
  bool open_ = false;
  QElapsedTimer since_;
};

}  // namespace pq
